#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

struct SetupSettings;

// Whether received bytes hold a receiver's signature: "$GP" (a GPS talker's sentence) or "$PS"
// (the receiver's proprietary sentences) anywhere. Zero bytes are line noise and hide nothing.
// With allSystems every talker the all-systems mode decodes counts too (the talker table: "$GN",
// "$GL", "$GA", "$GB", "$BD", "$GQ", "$GI", "$PQ" and "$QZ").
bool HasReceiverSignature(std::string_view bytes, bool allSystems = false);

// The automatic receiver search: every port list entry at each of seven baud rates, in the order
// 4800, 57600, 9600, 14400, 19200, 38400, 115200, until a port's bytes carry a receiver's
// signature. Each candidate port is opened on a probe port of its own, listened to for 2000 ms,
// read once and closed. The probes run on a worker thread so that the window keeps painting;
// choosing the next entry and reporting the outcome happen on the thread that owns the object.
// Destroying the object ends a probe at once and waits for the worker.
class ReceiverSearch : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<int, 7> kBaudRates{4800, 57600, 9600, 14400, 19200, 38400, 115200};
    static constexpr int kListenMs = 2000;
    static constexpr std::uint32_t kReadSize = 14400;

    // A port list entry: its whole text, and whether its driver lets the search open it.
    struct Entry {
        QString text;
        bool candidate = false;
    };
    // The entry at an index, asked again before every entry; nothing past the list's end.
    using EntrySource = std::function<std::optional<Entry>(int index)>;

    struct Outcome {
        bool found = false;
        QString entryText; // the whole text of the entry where the receiver answered
        int baudRate = 0;
    };

    // The signature is the one of the decoding mode the settings choose (HasReceiverSignature);
    // the mode is read here, once.
    ReceiverSearch(EntrySource entries, const SetupSettings& settings);
    ~ReceiverSearch() override;

    // Begins with the first entry at the first rate. Once only.
    void Start();

signals:
    // A candidate port is about to be opened at this rate.
    void Probing(const QString& portName, int baudRate);
    // The search has ended; emitted once, after the last probe's worker has ended.
    void Finished(const ReceiverSearch::Outcome& outcome);

private:
    void Next();
    void Probe(const Entry& entry, int baudRate);
    void OnProbeDone(bool found);
    void JoinWorker();
    // Sleeps for the listening time unless the search is cancelled meanwhile; false when cancelled.
    bool Listen();

    EntrySource m_entries;
    const bool m_bAllSystems;
    std::size_t m_nRate = 0;
    int m_nEntry = 0;
    QString m_strProbedEntry; // the entry the current probe opened

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_cancelled;
    std::atomic<bool> m_bCancel{false};
};
