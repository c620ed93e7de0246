// Request pacing against the fake service on loopback: eight requests issued at once must
// complete in (8 - 1) x 0.6 s plus one round trip, within 5 %, so pacing adds nothing of its
// own beyond the spacing of the starts.
#include "client/Billbee.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

const Credentials credentials{"bench-key", "bench-user", "bench-password"};

QCoro::Task<void> issueAll(Billbee* client, int count) {
    std::vector<QCoro::Task<QByteArray>> pending;
    for (int i = 0; i < count; ++i)
        pending.push_back(client->rawGet(QStringLiteral("/orders/%1").arg(i), credentials));
    for (auto& task : pending)
        co_await task;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void EightRequestsAtOnce(benchmark::State& state) {
    fake::FakeBillbee service;
    constexpr int count = 8;
    for (int i = 0; i < count; ++i)
        service.answer("GET", QStringLiteral("/orders/%1").arg(i),
                       fake::Reply::json(R"({"Data":null})"));
    double roundTrip = 0;
    double worstRatio = 0;
    for (auto _ : state) {
        // A fresh client each time, so that its first request starts at once.
        Billbee single(service.settings(60000));
        const auto a = std::chrono::steady_clock::now();
        test_support::awaitTask(single.rawGet(QStringLiteral("/orders/0"), credentials));
        roundTrip = seconds(std::chrono::steady_clock::now() - a);

        Billbee client(service.settings(60000));
        const auto start = std::chrono::steady_clock::now();
        test_support::awaitTask(issueAll(&client, count));
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(elapsed);
        const double expected = (count - 1) * Billbee::slotGap + roundTrip;
        worstRatio = std::max(worstRatio, elapsed / expected);
    }
    state.counters["round_trip_ms"] = roundTrip * 1000;
    state.counters["expected_s"] = (count - 1) * Billbee::slotGap + roundTrip;
    state.counters["worst_ratio"] = worstRatio;
    if (worstRatio > 1.05)
        state.SkipWithError("eight paced requests took more than 5 % over the expected time");
}

} // namespace

BENCHMARK(EightRequestsAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
