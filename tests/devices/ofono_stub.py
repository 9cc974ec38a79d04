#!/usr/bin/python3
"""An oFono stand-in for the tests, on the session bus this process finds in its environment
(the private bus of dbus-run-session).

It starts python-dbusmock's "ofono" template without a modem and is then driven line by line on
standard input; every command answers one line, "OK [data]" or "ERR text":

  modem PATH NAME [NUMBER|-] [sim]  a hands-free modem at PATH (online, powered) whose phone
                                    tells NUMBER as its own (Handsfree.SubscriberNumbers), or,
                                    with "sim", whose SIM does (SimManager); "-" tells none
  remove PATH | readd PATH          ModemRemoved / ModemAdded for the modem, as when a phone goes
                                    out of range and comes back
  online PATH 0|1                   the modem's Online property changes
  call PATH NAME STATE NUMBER       CallAdded PATH/NAME with State and LineIdentification
                                    ("''" for an empty identification)
  rawcall PATH NAME PYTHON-DICT     CallAdded with properties given as a Python expression
                                    (dbus types allowed), for malformed signals
  end PATH NAME                     CallRemoved
  flood PATH COUNT REPEATS          COUNT calls from 0399000000+i, each CallAdded REPEATS times
  dialled PATH                      the numbers Dial was asked for, comma-separated
  dialfails PATH 0|1                Dial answers with an error from now on
  deny 0|1                          GetModems is refused as the system bus refuses a user its
                                    policy does not let talk to oFono
  quit
"""
import ast
import sys

import dbus
import dbusmock

MOCK = 'org.freedesktop.DBus.Mock'
MODEM = 'org.ofono.Modem'
VCM = 'org.ofono.VoiceCallManager'

GET_MODEMS = (
    'ret = [(p, objects[p].GetAll("org.ofono.Modem")) for p in sorted(objects) '
    'if "org.ofono.Modem" in objects[p].props '
    'and not objects[p].props.get("test.Stub", {}).get("Gone", False)]')

DIAL = (
    'if self.props["test.Stub"]["DialFails"]:\n'
    '    raise dbus.exceptions.DBusException("refused", name="org.ofono.Error.Failed")\n'
    'self.dials = getattr(self, "dials", 0) + 1\n'
    'path = dbus.ObjectPath(self._object_path + "/voicecall%02d" % (90 + self.dials))\n'
    'self.EmitSignal("org.ofono.VoiceCallManager", "CallAdded", "oa{sv}", '
    '[path, {"State": "dialing", "LineIdentification": args[0]}])\n'
    'ret = path')


def main():
    bus = dbusmock.DBusTestCase.get_dbus(system_bus=False)
    server, root = dbusmock.DBusTestCase.spawn_server_template(
        'ofono', {'no_modem': True}, stdout=sys.stderr, system_bus=False)
    root_mock = dbus.Interface(root, MOCK)
    root_mock.AddMethod('org.ofono.Manager', 'GetModems', '', 'a(oa{sv})', GET_MODEMS)

    def mock_of(path):
        return dbus.Interface(bus.get_object('org.ofono', path), MOCK)

    def modem_props(path):
        return dbus.Interface(bus.get_object('org.ofono', path),
                              dbus.PROPERTIES_IFACE).GetAll(MODEM)

    def emit_call(path, name, props):
        call = dbus.ObjectPath(path + '/' + name)
        mock_of(path).EmitSignal(VCM, 'CallAdded', 'oa{sv}',
                                 [call, dbus.Dictionary(props, signature='sv')])

    print('READY', flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd, args = words[0], words[1:]
        reply = ''
        try:
            if cmd == 'quit':
                print('OK', flush=True)
                break
            if cmd == 'modem':
                path, name = args[0], args[1]
                number = args[2] if len(args) > 2 else '-'
                sim = len(args) > 3 and args[3] == 'sim'
                numbers = dbus.Array([] if number == '-' else [number], signature='s')
                interfaces = [VCM, 'org.ofono.CallVolume',
                              'org.ofono.SimManager' if sim else 'org.ofono.Handsfree']
                root_mock.AddObject(path, MODEM, {
                    'Online': dbus.Boolean(True), 'Powered': dbus.Boolean(True),
                    'Name': dbus.String(name), 'Type': dbus.String('hfp'),
                    'Interfaces': dbus.Array(interfaces, signature='s'),
                }, [
                    ('GetProperties', '', 'a{sv}', 'ret = self.GetAll("org.ofono.Modem")'),
                    ('SetProperty', 'sv', '',
                     'self.Set("org.ofono.Modem", args[0], args[1]); '
                     'self.EmitSignal("org.ofono.Modem", "PropertyChanged", "sv", '
                     '[args[0], args[1]])'),
                ])
                m = mock_of(path)
                m.AddProperties('test.Stub', {'Gone': dbus.Boolean(False),
                                              'DialFails': dbus.Boolean(False)})
                m.AddMethod(VCM, 'Dial', 'ss', 'o', DIAL)
                m.AddMethod(VCM, 'GetProperties', '', 'a{sv}', 'ret = {}')
                iface = 'org.ofono.SimManager' if sim else 'org.ofono.Handsfree'
                m.AddProperties(iface, {'SubscriberNumbers': numbers})
                m.AddMethod(iface, 'GetProperties', '', 'a{sv}', f'ret = self.GetAll("{iface}")')
                root_mock.EmitSignal('org.ofono.Manager', 'ModemAdded', 'oa{sv}',
                                     [dbus.ObjectPath(path), modem_props(path)])
            elif cmd == 'remove':
                path = args[0]
                dbus.Interface(bus.get_object('org.ofono', path),
                               dbus.PROPERTIES_IFACE).Set('test.Stub', 'Gone', dbus.Boolean(True))
                root_mock.EmitSignal('org.ofono.Manager', 'ModemRemoved', 'o',
                                     [dbus.ObjectPath(path)])
            elif cmd == 'readd':
                path = args[0]
                dbus.Interface(bus.get_object('org.ofono', path),
                               dbus.PROPERTIES_IFACE).Set('test.Stub', 'Gone', dbus.Boolean(False))
                root_mock.EmitSignal('org.ofono.Manager', 'ModemAdded', 'oa{sv}',
                                     [dbus.ObjectPath(path), modem_props(path)])
            elif cmd == 'online':
                path, value = args[0], args[1] == '1'
                dbus.Interface(bus.get_object('org.ofono', path), MODEM).SetProperty(
                    'Online', dbus.Boolean(value, variant_level=1))
            elif cmd == 'call':
                path, name, state, number = args[0], args[1], args[2], args[3]
                if number == "''":
                    number = ''
                emit_call(path, name, {'State': dbus.String(state),
                                       'LineIdentification': dbus.String(number),
                                       'Name': dbus.String('')})
            elif cmd == 'rawcall':
                path, name = args[0], args[1]
                props = eval(' '.join(args[2:]), {'dbus': dbus})  # test input only
                emit_call(path, name, props)
            elif cmd == 'end':
                path, name = args[0], args[1]
                mock_of(path).EmitSignal(VCM, 'CallRemoved', 'o',
                                         [dbus.ObjectPath(path + '/' + name)])
            elif cmd == 'flood':
                path, count, repeats = args[0], int(args[1]), int(args[2])
                for r in range(repeats):
                    for i in range(count):
                        emit_call(path, f'flood{i:04d}', {
                            'State': dbus.String('incoming'),
                            'LineIdentification': dbus.String(f'03990{i:05d}')})
            elif cmd == 'dialled':
                calls = mock_of(args[0]).GetMethodCalls('Dial')
                reply = ','.join(str(c[1][0]) for c in calls)
            elif cmd == 'deny':
                code = GET_MODEMS if args[0] == '0' else (
                    'raise dbus.exceptions.DBusException("Rejected send message", '
                    'name="org.freedesktop.DBus.Error.AccessDenied")')
                root_mock.AddMethod('org.ofono.Manager', 'GetModems', '', 'a(oa{sv})', code)
            elif cmd == 'dialfails':
                dbus.Interface(bus.get_object('org.ofono', args[0]), dbus.PROPERTIES_IFACE).Set(
                    'test.Stub', 'DialFails', dbus.Boolean(args[1] == '1'))
            else:
                raise ValueError('unknown command ' + cmd)
            print('OK' + (' ' + reply if reply else ''), flush=True)
        except Exception as e:  # pylint: disable=broad-except
            print('ERR ' + str(e).replace('\n', ' '), flush=True)
    server.terminate()
    server.wait()


if __name__ == '__main__':
    main()
