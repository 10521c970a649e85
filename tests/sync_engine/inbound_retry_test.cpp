/*
 * Checks when InboundRetry repeats a request and what its repeats look like from outside. The
 * first tests replace its wait and random functions, so the delays are recorded or skipped and the
 * outcome depends only on the scripted failures. The RunnerTest ones send requests through
 * net::HttpClient to the fixture's server, which is told to cut connections, and read the result
 * in the traffic log and in the service's health. The fixture's retry() notes its waits in
 * retryWaits, from which the number of attempts follows.
 */
#include "runners_fixture.h"

#include "core/async/time_limit.h"
#include "core/network/error/error_model.h"
#include "features/sync_engine/inbound_sync/data/inbound_retry.h"
#include "network_debugger/features/capture/data/http_logging_interceptor.h"
#include "network_debugger/features/file_recording/file_log_worker.h"

namespace tovix::sync::test {
namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

// Builds the error by hand; the address only fills in the request and nothing connects to it.
// Without a status the error carries no response, as for a connection that was never made.
net::HttpError httpError(net::HttpErrorType type, std::optional<int> status = std::nullopt, std::exception_ptr cause = nullptr) {
    net::RequestOptions request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:1/api/v1/company"));
    std::optional<net::HttpResponse> response;
    if (status) {
        response.emplace();
        response->statusCode = *status;
    }
    return net::HttpError(type, request, response, QStringLiteral("failed"), cause);
}

// Which failures are tried again, how often, and after which waits (the random factor at its
// lowest, its middle and its highest).
TEST(InboundRetry, OnlyAFailureOfTheLineIsTriedAgainWithGrowingCappedWaits) {
    // Each failure is a factory, so an attempt throws an exception made for it.
    const auto socket = [] { return std::make_exception_ptr(net::SocketException(QStringLiteral("Connection reset by peer"))); };
    const auto timeLimit = [] { return std::make_exception_ptr(async::TimeLimitExceeded(5s)); };
    const auto refused = [] { return std::make_exception_ptr(httpError(net::HttpErrorType::ConnectionError)); };
    const auto unavailable = [] { return std::make_exception_ptr(httpError(net::HttpErrorType::BadResponse, 503)); };
    const auto clientTimeout = [] { return std::make_exception_ptr(httpError(net::HttpErrorType::ReceiveTimeout)); };
    // The same type as a refused connection, but with a socket error as its cause, and that alone
    // turns eight possible attempts into one.
    const auto wrapped = [socket] { return std::make_exception_ptr(httpError(net::HttpErrorType::ConnectionError, std::nullopt, socket())); };
    const auto other = [] { return std::make_exception_ptr(std::runtime_error("bad record")); };
    const struct {
        const char* name;
        std::function<std::exception_ptr()> failure;
        // Attempts that throw before one succeeds; 100 lies far beyond the limit of eight, so
        // those rows never get an answer.
        int failures;  // before the answer
        double random;
        int attempts;
        // One fewer than the attempts. The middle factor starts at 400ms and doubles; 0.0 takes a
        // quarter off and 1.0 adds a quarter, giving 300ms and 500ms. The cap comes after the
        // factor: the seventh wait at 1.0 would be 500ms times 64, or 32000ms, and is held at
        // 30000ms, while 25600ms at 0.5 stays below it.
        std::vector<ms> waits;
        bool answered;
    } cases[] = {
        {"a socket error, twice", socket, 2, 0.5, 3, {400ms, 800ms}, true},
        {"a time-out raised as such, always", timeLimit, 100, 0.5, 8, {400ms, 800ms, 1600ms, 3200ms, 6400ms, 12800ms, 25600ms}, false},
        {"refused connections, highest factor", refused, 100, 1.0, 8, {500ms, 1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 30000ms}, false},
        {"a refused connection, lowest factor", refused, 1, 0.0, 2, {300ms}, true},
        {"an HTTP 503", unavailable, 1, 0.5, 1, {}, false},
        {"a time-out of the HTTP client", clientTimeout, 1, 0.5, 1, {}, false},
        {"a socket error the client wrapped", wrapped, 1, 0.5, 1, {}, false},
        {"any other error", other, 1, 0.5, 1, {}, false},
        {"nothing fails", socket, 0, 0.5, 1, {}, true},
    };
    for (const auto& c : cases) {
        std::vector<ms> waits;
        InboundRetry retry;
        // Notes the delay asked for and returns at once, so the long rows take no time.
        retry.wait = [&waits](ms d) -> QCoro::Task<void> {
            waits.push_back(d);
            co_return;
        };
        retry.random = [&c] { return c.random; };
        int attempts = 0;
        std::function<QCoro::Task<int>()> request = [&]() -> QCoro::Task<int> {
            // Counted before the comparison: with two failures, attempts 1 and 2 throw and the
            // third returns 7.
            if (++attempts <= c.failures) std::rethrow_exception(c.failure());
            co_return 7;
        };
        bool answered = false;
        try {
            // When run gives up, its exception skips the assignment and answered stays false.
            answered = runTask(retry.run<int>(request)) == 7;
        } catch (...) {
        }
        EXPECT_EQ(attempts, c.attempts) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
        EXPECT_EQ(answered, c.answered) << c.name;
    }
}

TEST(InboundRetry, ACancelledRunStopsRetrying) {
    InboundRetry retry;
    retry.wait = [](ms) -> QCoro::Task<void> { co_return; };
    int attempts = 0;
    std::function<QCoro::Task<int>()> request = [&]() -> QCoro::Task<int> {
        ++attempts;
        throw net::SocketException(QStringLiteral("Connection reset by peer"));
        // Not reached, but it makes the lambda a coroutine, so the exception comes out of the
        // awaited task as it does from a failed call, not out of the call that creates the task.
        co_return 0;
    };
    // The condition turns true during the second attempt, so no third is made, and the caller gets
    // the socket error itself rather than a separate one for the cancellation.
    EXPECT_THROW(runTask(retry.run<int>(request, [&] { return attempts >= 2; })), net::SocketException);
    EXPECT_EQ(attempts, 2);
}

// Real connections that the demo server cuts after reading the request: the call gets its answer
// and the traffic log shows one request with numbered attempts.
TEST_F(RunnerTest, CutConnectionsAreRetriedAndLoggedAsOneRequest) {
    // The last field is how many answers are cut, here four.
    server->faults().addAnswerFault({QStringLiteral("/api/v1/api/string"), QStringLiteral("GET"),
                                     demo::FaultBook::AnswerFault::Mode::dropAfterReading, 0ms, false, 503, 4});
    // The log points to the worker and the interceptor to the log, hence the order of these
    // declarations.
    network_debugger::FileLogWorker worker{QString()};
    network_debugger::NetworkLogService log{&worker};
    auto client = net::HttpClient::create();
    client->addInterceptor(std::make_shared<network_debugger::HttpLoggingInterceptor>(&log));
    InboundRetry r = retry();
    // Gives the attempts of one run a common requestId; without it they could not be told from
    // separate requests.
    r.correlation = &network_debugger::NetworkLogRetry::newCorrelation;
    const QUrl company(server->baseUrl() + QStringLiteral("/api/v1/api/string"));
    std::function<QCoro::Task<net::HttpResponse>()> request = [client, company] { return client->get(company); };
    const auto response = runTask(r.run<net::HttpResponse>(request));
    EXPECT_EQ(response.statusCode, 200);
    // The network stack sends a plain read again by itself at most once: four cuts cost two
    // retries or more.
    EXPECT_GE(retryWaits.size(), 2u);

    std::vector<std::pair<std::string, int>> records;
    for (const auto& e : log.requests()) records.emplace_back((*e)["requestId"].get<std::string>(), (*e)["attempt"].get<int>());
    // One record for the first attempt and one for each wait. It has to hold before records[0] is
    // read below.
    ASSERT_EQ(records.size(), retryWaits.size() + 1);
    // Attempts count from 1: after three waits there are four records, numbered 1 to 4 under the
    // first one's id.
    for (int i = 0; i < int(records.size()); ++i) EXPECT_EQ(records[i], std::make_pair(records[0].first, i + 1));

    // Outside a retry each request is its own.
    runTask(client->get(company));
    EXPECT_NE((*log.requests().back())["requestId"].get<std::string>(), records[0].first);
}

// Cuts that a retried call gets past say nothing of the service: the health neither goes down
// nor hears of a return. A call that never gets its answer, and cuts outside a retry, count.
TEST_F(RunnerTest, OnlyCutsThatACallNeverGotPastCountToTheServiceHealth) {
    const QString path = QStringLiteral("/api/v1/api/string");
    const QUrl url(server->baseUrl() + path);
    const struct {
        const char* name;
        // A read can use up one cut or two, as the network stack may resend it once. Six cuts thus
        // fail three to six attempts, and the seventh at the latest is answered; 100 cuts outlast
        // eight attempts of two sends each.
        int cuts;
        bool retried;
        bool answered;
        bool answering;  // the health's view afterwards
    } cases[] = {
        {"six cuts, then the answer", 6, true, true, true},
        {"every attempt cut", 100, true, false, false},
        {"three plain reads cut", 100, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts not used up by the previous case would otherwise be added to this one's.
        server->faults().clear();
        server->faults().addAnswerFault({path, QStringLiteral("GET"), demo::FaultBook::AnswerFault::Mode::dropAfterReading, 0ms, false, 503, c.cuts});
        // Health and client are made anew for each case, so an outage noticed in one does not
        // colour the next.
        auto health = std::make_shared<net::ServiceHealth>();
        QList<bool> heard;
        const Subscription watching = health->onChange([&heard](bool answering) { heard.push_back(answering); });
        auto client = net::HttpClient::create();
        client->addInterceptor(std::make_shared<net::ServiceHealthInterceptor>(health));
        std::function<QCoro::Task<net::HttpResponse>()> request = [client, url] { return client->get(url); };
        const InboundRetry r = retry();
        bool answered = false;
        // A retried run repeats by itself and is started once; the plain read is sent three times,
        // each a call of its own.
        for (int i = 0; i < (c.retried ? 1 : 3); ++i) {
            try {
                answered = runTask(c.retried ? r.run<net::HttpResponse>(request) : request()).statusCode == 200;
            } catch (const net::HttpError&) {
            }
        }
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(health->isAnswering(), c.answering);
        // Three failed reads still give a single report of false, because a change is announced
        // and not each failure. Where the retry got through, nothing at all may be heard, not even
        // false followed by true.
        EXPECT_EQ(heard, c.answering ? QList<bool>{} : QList<bool>{false});
    }
    // The last case leaves most of its 100 cuts unused.
    server->faults().clear();
}

}  // namespace
}  // namespace tovix::sync::test
