#pragma once

// The X11 messages between this program and the programs it links to (docs/protocols.md).
// Every message is a ClientMessage sent straight to the receiving top-level window.
namespace LinkProtocol {

// The request numbers of the link settings start here (WM_USER + offset).
constexpr unsigned kWmUser = 1024;

// A request: format 32, data32 = message number, wParam, lParam, 0, 0.
constexpr const char* kRequestAtom = "_RIBBOTA_REQUEST";
// The start of a text: format 32, data32 = dwData, byte count (the terminating zero
// included), the sender's window (0 when it has none), 0, 0.
constexpr const char* kCopyBeginAtom = "_RIBBOTA_COPYDATA_BEGIN";
// The text itself, in order: format 8, data8[0..3] = the sender's window (little-endian),
// data8[4..19] = the next 16 bytes of the text (the last piece padded with zero bytes).
constexpr const char* kCopyDataAtom = "_RIBBOTA_COPYDATA";

constexpr int kCopyChunk = 16;
// Texts above this size are refused by the receiver (as the command channel refuses them).
constexpr unsigned kCopyMax = 1024 * 1024;

} // namespace LinkProtocol
