// How long Stop takes to end a running reader thread, requested at a random point of its poll
// cycle, and to end a receiver session with its reader running. A stop request ends the reader's
// wait between polls, so neither should wait for the rest of a 200 ms poll period.
#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/ReceiverSession.h"
#include "gps/source/SerialCom.h"
#include "platform/core/AutoResetEvent.h"
#include "platform/core/MessageTarget.h"

#include "PtyPair.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

class Discard : public platform::MessageTarget {
public:
    void Post(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
};

void BM_ReaderStop(benchmark::State& state)
{
    PtyPair receiver;
    if (!receiver.Ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    CSerialCom com;
    if (!com.Open(receiver.SlaveName(), 4800, kFraming8N1)) {
        state.SkipWithError(com.LastError().c_str());
        return;
    }
    Discard owner;
    platform::AutoResetEvent started(true), finished(true);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> phaseMs(0, 400);
    double worst = 0;
    for (auto _ : state) {
        CGPSReadThread reader(&owner, &com, 1024, &started, &finished);
        reader.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(phaseMs(random)));
        const auto begin = std::chrono::steady_clock::now();
        reader.Stop();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_ReaderStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SessionStop(benchmark::State& state)
{
    PtyPair receiver;
    if (!receiver.Ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ReceiverSession::Settings settings;
    settings.port = receiver.SlaveName();
    Discard client;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> phaseMs(0, 400);
    double worst = 0;
    for (auto _ : state) {
        ReceiverSession session(settings, &client);
        session.Start();
        while (!session.IsOpen())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(phaseMs(random)));
        const auto begin = std::chrono::steady_clock::now();
        session.Stop();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        while (session.TakeEvent()) {}
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_SessionStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
