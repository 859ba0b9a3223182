#include "gps/source/SerialCom.h"

#include "gps/source/GpsdLink.h"
#include "gps/source/NetAddress.h"
#include "gps/source/PrintableText.h"
#include "gps/source/SerialLink.h"
#include "gps/source/TcpLink.h"
#include "platform/core/CodePage.h"
#include "platform/core/PortResolver.h"

#include <cerrno>

CSerialCom::CSerialCom() = default;

CSerialCom::~CSerialCom()
{
    Close();
}

bool CSerialCom::Fail(const std::string& text, int err)
{
    m_nLastErrno = err;
    m_strLastError = text;
    return false;
}

bool CSerialCom::Open(std::u16string_view portName, std::uint32_t baudRate, const SerialFraming& framing)
{
    if (m_hCom != kInvalidHandle)
        Close();

    const std::string path = platform::ResolvePortPath(portName);
    Tried(SerialLink());
    if (path.empty())
        return Fail(PrintableText(platform::WideToLocal(portName)) + " no device is assigned to this port name",
                    ENODEV);
    if (IsNetAddress(path))
        return OpenNetSource(path);

    auto link = std::make_unique<SerialLink>();
    if (!link->Open(path, baudRate, framing.byteSize, framing.parity, framing.stopBits))
        return Fail(link->Error(), link->ErrorCode());
    m_pLink = std::move(link);
    m_hCom = m_pLink->Handle();
    return Succeed();
}

bool CSerialCom::OpenNetSource(const std::string& address)
{
    const std::string subject = PrintableText(address) + ": ";
    Tried(TcpLink()); // an address that does not parse is still a server's
    std::string error;
    const auto parsed = ParseNetAddress(address, error);
    if (!parsed)
        return Fail(subject + error, EINVAL);
    std::unique_ptr<SourceLink> link;
    if (parsed->kind == NetAddress::Kind::Gpsd) {
        auto gpsd = std::make_unique<GpsdLink>();
        Tried(*gpsd);
        if (!gpsd->Open(*parsed, m_cancelled))
            return Fail(subject + gpsd->Error(), gpsd->ErrorCode());
        link = std::move(gpsd);
    } else {
        auto tcp = std::make_unique<TcpLink>();
        Tried(*tcp);
        if (!tcp->Open(*parsed, m_cancelled))
            return Fail(subject + tcp->Error(), tcp->ErrorCode());
        link = std::move(tcp);
    }
    m_pLink = std::move(link);
    m_hCom = m_pLink->Handle();
    return Succeed();
}

void CSerialCom::Tried(const SourceLink& link)
{
    m_bReportsWriteFailures = link.ReportsWriteFailures();
    m_bReconnectsQuietly = link.ReconnectsQuietly();
}

bool CSerialCom::Succeed()
{
    m_nLastErrno = 0;
    m_strLastError.clear();
    return true;
}

void CSerialCom::Close()
{
    m_pLink.reset(); // each link releases its device or connection
    m_hCom = kInvalidHandle;
}

std::string_view CSerialCom::AccessHint() const
{
    return m_nLastErrno == EACCES ? "Serial ports usually need membership in the \"dialout\" group." : "";
}

bool CSerialCom::Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead)
{
    *bytesRead = 0;
    return m_pLink && m_pLink->Read(buffer, maxBytes, bytesRead);
}

bool CSerialCom::Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten)
{
    *bytesWritten = 0;
    if (!m_pLink)
        return false;
    if (m_pLink->Write(data, count, bytesWritten))
        return true;
    return Fail(m_pLink->Error(), m_pLink->ErrorCode());
}
