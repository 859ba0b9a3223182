#pragma once

#include <string>

namespace sim {

// A pseudo-terminal standing in for a receiver's serial device. The simulator keeps one slave
// descriptor of its own, so the device stays usable while consumers open and close it.
class PtyDevice {
public:
    PtyDevice() = default;
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Creates the device in raw 8N1 mode at the given speed. On failure returns false and sets error.
    bool Open(unsigned baud, std::string& error);

    // Makes a symbolic link to the device. Refuses to replace anything but a symbolic link.
    bool MakeLink(const std::string& path, std::string& error);

    // Removes the link (if it still points to this device) and closes the device, which disappears.
    void Close();

    // Discards what waits unread on the consumer's side, as bytes garbled on the wire are lost.
    void DropUnread();

    int Master() const { return m_master; }
    int Slave() const { return m_slave; }
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::string m_link;
};

} // namespace sim
