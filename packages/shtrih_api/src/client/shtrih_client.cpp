/*
 * Sends commands to a label scale and repeats those it answers with the busy code. Each public
 * command has builder_ make a packet and hands it to sendAndValidate, which sends it, checks the
 * reply and then retries, returns or throws. uploadPluProducts runs uploadPlu for one product
 * after another and gathers the failures. Waits go through sleep_, so the caller can replace them.
 */
#include "shtrih_api/src/client/shtrih_client.h"

#include "shtrih_api/src/protocol/shtrih_errors.h"
#include "shtrih_api/src/protocol/shtrih_response_validator.h"
#include "shtrih_api/src/transport/udp_transport.h"

#include <QCoroTimer>
#include <QTimer>

#include <algorithm>

namespace tovix::shtrih {

QCoro::Task<void> shtrihTimerSleep(std::chrono::milliseconds duration) {
    // The timer lives in the coroutine frame, so it outlasts the suspension and resumes the wait
    // when it fires.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

ShtrihClient::ShtrihClient(std::shared_ptr<ShtrihTransport> transport, QString password, QString encoding,
                           std::chrono::milliseconds commandDelay, ShtrihSleep sleep)
    : transport_(std::move(transport)),
      password_(std::move(password)),
      builder_(ShtrihTextEncoder(std::move(encoding))),
      commandDelay_(commandDelay),
      sleep_(std::move(sleep)) {}

std::unique_ptr<ShtrihClient> ShtrihClient::fromConfig(const ShtrihConfig& config, ShtrihSleep sleep) {
    return std::make_unique<ShtrihClient>(std::make_shared<UdpTransport>(config.host, config.port, config.timeout), config.password,
                                          config.encoding, config.commandDelay, std::move(sleep));
}

// Steps through the Fibonacci numbers in a: attempt 0 skips the loop and gives 1 s, attempt 4
// takes four steps to 5 s, and attempt 6 would reach 13 and is cut to 10 s.
std::chrono::milliseconds ShtrihClient::busyRetryDelay(int attempt) {
    long long a = 1, b = 1;  // F(1), F(2)
    for (int i = 1; i < attempt + 1; ++i) {
        const long long next = a + b;
        a = b;
        b = next;
    }
    return std::chrono::seconds(std::min(a, 10LL));
}

// Only the busy code leads to another send. With six attempts, the five waits between them add up
// to 12 s; a busy reply to the sixth is thrown like any other failure.
QCoro::Task<void> ShtrihClient::sendAndValidate(QByteArray packet) {
    for (int attempt = 0;; ++attempt) {
        // The failure is stored because the waits below cannot be awaited inside a catch block.
        std::exception_ptr failure;
        bool retry = false;
        try {
            // The packet is passed without a move, since a retry sends it again.
            auto sending = transport_->send(packet);
            const QByteArray reply = co_await std::move(sending);
            ShtrihResponseValidator::validate(reply);
        } catch (const StateErrorWithStatusCode& e) {
            failure = std::current_exception();
            retry = e.statusCode() == ShtrihResponseValidator::kBusyRetryCode && attempt < kMaxAttempts - 1;
        } catch (...) {
            failure = std::current_exception();
        }
        if (retry) {
            auto waiting = sleep_(busyRetryDelay(attempt));
            co_await std::move(waiting);
            continue;
        }
        // The pause also follows a failed command, so the next one does not reach the scale too
        // soon.
        auto pausing = sleep_(commandDelay_);
        co_await std::move(pausing);
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
}

QCoro::Task<void> ShtrihClient::clearDatabase() {
    // A packet the builder refuses fails here, before anything is sent, and the exception reaches
    // whoever awaits the task.
    auto sending = sendAndValidate(builder_.clearDatabase(password_));
    co_await std::move(sending);
}

QCoro::Task<void> ShtrihClient::uploadPlu(ShtrihProduct product) {
    auto sending = sendAndValidate(builder_.writePlu(password_, product));
    co_await std::move(sending);
}

QCoro::Task<QList<ShtrihUploadResult>> ShtrihClient::uploadPluProducts(QList<ShtrihProduct> products) {
    QList<ShtrihUploadResult> failures;
    for (qsizetype i = 0; i < products.size(); ++i) {
        // The reference stays valid across the awaits because the list is the coroutine's own
        // parameter and is not changed.
        const ShtrihProduct& p = products[i];
        QString error;
        try {
            auto writing = uploadPlu(p);
            co_await std::move(writing);
            // Success skips the record below, so an empty result means that every product was
            // written.
            continue;
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        // The position is stored along with the product's values, so that rows with the same plu
        // can still be told apart.
        failures.push_back(ShtrihUploadResult{i, p.plu, p.name, p.price, p.code, error});
    }
    co_return failures;
}

}  // namespace tovix::shtrih
