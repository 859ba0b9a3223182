#pragma once
// A pseudo-terminal pair standing in for a serial line: the test keeps the master end, the code
// under test opens the slave by its path.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return m_master >= 0 && !m_slavePath.empty(); }
    int Master() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }
    std::u16string SlaveName() const { return std::u16string(m_slavePath.begin(), m_slavePath.end()); }

    // Takes the far end away; the slave path then no longer opens.
    void CloseMaster();

    // Sends bytes towards whoever holds the slave, in one write; false when not all were taken.
    bool Send(std::string_view bytes) const;
    // Sends what the terminal takes now, as a serial line's buffer does; returns how many bytes.
    std::size_t SendSome(std::string_view bytes) const;
    // Sends everything, waiting while the reader has not taken the earlier bytes yet; false when
    // `limit` passed first (a guard against hanging).
    bool SendAll(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

    // Collects what the slave side wrote until `count` bytes came or `limit` passed (a guard
    // against hanging, not a speed requirement).
    std::string Receive(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Everything the slave side writes within the duration.
    std::string ReceiveFor(std::chrono::milliseconds duration) const;

private:
    int m_master = -1;
    std::string m_slavePath;
};
