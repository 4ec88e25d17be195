#pragma once

#include <QString>
#include <QStringList>

namespace bn {

// Serial ports are numbered as the set-up windows and stored settings know
// them (COM1 to COM255); PortSerialeDevice is the one place where a number
// becomes a device of this computer, for every serial opener of the system.
//
// The mapping:
// - the settings store (application Banconova) section PorteSeriali, key
//   COM<n>, when it holds a device path: for example
//   COM3=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0
//   ties number 3 to one USB adapter whichever ttyUSB name it gets;
// - otherwise, by number:
//     COM1  to COM32  -> /dev/ttyS0   to /dev/ttyS31   (built-in ports)
//     COM33 to COM64  -> /dev/ttyUSB0 to /dev/ttyUSB31 (USB-serial adapters)
//     COM65 to COM96  -> /dev/ttyACM0 to /dev/ttyACM31 (USB modem-class devices)
//   and no device for COM97 to COM255 unless the settings name one.
// A number outside 1 to 255 names no device (the empty text).
QString PortSerialeDevice(int n);

// The numbers whose device exists on this computer, as "COM<n>" in
// ascending order (an empty list when there is none). A device that the
// settings give a number of its own is not listed again under its default
// number.
QStringList EnumSerialPorts();
// The same over a given list of serial devices (paths), for tests and for
// callers that already hold the list.
QStringList EnumSerialPortsAmong(const QStringList& devices);

} // namespace bn
