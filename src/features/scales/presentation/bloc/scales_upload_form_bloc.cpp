/*
 * Checks what is typed into the connection form and turns each form event into a new state. A
 * submission is trimmed, checked, saved and only then published as validatedHost and
 * validatedPort, which the consumer clears again with its own event. Each handler copies the
 * current state, changes its own fields and emits the copy, so fields set by other handlers
 * survive.
 */
#include "features/scales/presentation/bloc/scales_upload_form_bloc.h"

#include "core/localization/translator.h"

namespace tovix::scales {

namespace {

// An empty text is not a number here. Only ASCII 0 to 9 count, so signs, spaces and other scripts'
// digits fail.
bool scalesAllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

// Yields exactly four parts: value(i) gives an empty string for a missing one, which the
// required-fields check then rejects, and extra parts are dropped.
QList<QString> scalesTrimmed(const QList<QString>& octets) {
    QList<QString> out;
    for (int i = 0; i < 4; ++i) out << octets.value(i).trimmed();
    return out;
}

}  // namespace

bool isValidScalesOctet(const QString& text) {
    // The length limit comes before the conversion because toLongLong() returns 0 on overflow,
    // which would pass as an octet. Leading zeros are accepted: "007" passes, "256" does not.
    return scalesAllDigits(text) && text.size() <= 10 && text.toLongLong() <= 255;
}

bool isValidScalesPort(const QString& text) {
    if (!scalesAllDigits(text) || text.size() > 10) return false;
    const qint64 port = text.toLongLong();
    return port >= 1 && port <= 65535;
}

// Expects trimmed texts and reports only the first kind of error found. With 192, 300, 1, 1 and
// port 99999 only the second octet is marked; the port is judged once the octets pass.
std::optional<ScalesConnectionRejection> checkScalesConnection(const QList<QString>& octets, const QString& port) {
    ScalesConnectionRejection r;
    bool anyEmpty = port.isEmpty();
    for (const auto& o : octets) {
        r.octetErrors << o.isEmpty();
        anyEmpty = anyEmpty || o.isEmpty();
    }
    if (anyEmpty) {
        r.portError = port.isEmpty();
        r.messageKey = QStringLiteral("SCALES_ERROR_REQUIRED_FIELDS");
        return r;
    }
    // The first pass left one flag per octet; without clearing, the list would hold eight.
    r.octetErrors.clear();
    bool anyWrong = false;
    for (const auto& o : octets) {
        r.octetErrors << !isValidScalesOctet(o);
        anyWrong = anyWrong || !isValidScalesOctet(o);
    }
    if (anyWrong) {
        r.messageKey = QStringLiteral("SCALES_ERROR_IP_FORMAT");
        return r;
    }
    if (!isValidScalesPort(port)) {
        r.octetErrors = {false, false, false, false};
        r.portError = true;
        r.messageKey = QStringLiteral("SCALES_ERROR_PORT_FORMAT");
        return r;
    }
    return std::nullopt;
}

ScalesUploadFormBloc::ScalesUploadFormBloc(std::shared_ptr<ShtrihScalesRepository> repository, QObject* parent)
    : Bloc(QStringLiteral("ScalesUploadFormBloc"), ScalesUploadFormState{}, parent), repository_(std::move(repository)) {
    on<ScalesUploadFormStarted>([this](ScalesUploadFormStarted, Emitter emit) -> QCoro::Task<void> {
        // The local copy keeps the repository alive while the coroutine is suspended.
        auto repo = repository_;
        auto readingHost = repo->getHost();
        const QString host = co_await emit.await(std::move(readingHost));
        auto readingPort = repo->getPort();
        const QString port = co_await emit.await(std::move(readingPort));
        auto readingPin = repo->getPin();
        const QString pin = co_await emit.await(std::move(readingPin));
        // Read after the last await, so changes emitted during the reads are not overwritten.
        ScalesUploadFormState s = emit.state();
        s.prefillHost = host;
        s.prefillPort = port;
        s.prefillPin = PinText{pin};
        emit(std::move(s));
    });
    on<ScalesUploadFormSubmitted>([this](ScalesUploadFormSubmitted event, Emitter emit) -> QCoro::Task<void> {
        const QList<QString> octets = scalesTrimmed(event.octets);
        const QString port = event.port.trimmed();
        if (const auto rejected = checkScalesConnection(octets, port)) {
            ScalesUploadFormState s = emit.state();
            s.octetErrors = rejected->octetErrors;
            s.portError = rejected->portError;
            s.errorMessage = tovix::tr(rejected->messageKey);
            // The tick makes two identical rejections differ as states.
            s.errorTick += 1;
            emit(std::move(s));
            co_return;
        }
        const QString host = octets.join(QLatin1Char('.'));
        auto repo = repository_;
        auto savingHost = repo->saveHost(host);
        co_await emit.await(std::move(savingHost));
        auto savingPort = repo->savePort(port);
        co_await emit.await(std::move(savingPort));
        // The PIN takes no part in the checks above; it is trimmed and saved even when empty.
        auto savingPin = repo->savePin(event.pin.value.trimmed());
        co_await emit.await(std::move(savingPin));
        ScalesUploadFormState s = emit.state();
        s.octetErrors = {false, false, false, false};
        s.portError = false;
        s.errorMessage.reset();
        s.validatedHost = host;
        s.validatedPort = port;
        emit(std::move(s));
    });
    on<ScalesUploadFormOctetEdited>([](ScalesUploadFormOctetEdited event, Emitter emit) -> QCoro::Task<void> {
        // value() gives false past the end of the list, so a true flag also proves that the index
        // can be written below.
        if (event.index < 0 || event.index > 3 || !emit.state().octetErrors.value(event.index)) co_return;
        ScalesUploadFormState s = emit.state();
        s.octetErrors[event.index] = false;
        emit(std::move(s));
    });
    on<ScalesUploadFormPortEdited>([](ScalesUploadFormPortEdited, Emitter emit) -> QCoro::Task<void> {
        if (!emit.state().portError) co_return;
        ScalesUploadFormState s = emit.state();
        s.portError = false;
        emit(std::move(s));
    });
    on<ScalesUploadFormConnectionFailed>([](ScalesUploadFormConnectionFailed, Emitter emit) -> QCoro::Task<void> {
        ScalesUploadFormState s = emit.state();
        // A failed connection does not tell which value is wrong, so all are marked; message and
        // tick stay as they were.
        s.octetErrors = {true, true, true, true};
        s.portError = true;
        emit(std::move(s));
        co_return;
    });
    on<ScalesUploadFormValidationConsumed>([](ScalesUploadFormValidationConsumed, Emitter emit) -> QCoro::Task<void> {
        ScalesUploadFormState s = emit.state();
        // Without this reset, submitting the same address again would leave both values unchanged
        // and show no new acceptance.
        s.validatedHost.reset();
        s.validatedPort.reset();
        emit(std::move(s));
        co_return;
    });
}

}  // namespace tovix::scales
