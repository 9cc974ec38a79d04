#pragma once

#include "data/IndexNotice.h"

#include <memory>

class TfrmIndexAlert;

// The index notice of the windows: TfrmIndexAlert while the search indices are built. The
// program installs one with setIndexNotice() before the database start.
class GuiIndexNotice : public IndexNotice
{
public:
    GuiIndexNotice();
    ~GuiIndexNotice() override;

    void showNotice() override;
    void processPending() override;
    void closeNotice() override;

    // The window while it is shown, else null.
    TfrmIndexAlert* window() const { return m_window.get(); }

private:
    std::unique_ptr<TfrmIndexAlert> m_window;
};
