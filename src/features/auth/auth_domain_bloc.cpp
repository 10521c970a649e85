#include "features/auth/auth_domain_bloc.h"
#include "features/shared/gcc_workarounds.h"

#include "core/local_source/local_storage.h"
#include "core/network/error/error_model.h"

namespace tovix::auth {

CompanyEntry parseCompanyEntry(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(':'));
    const QString& first = pieces.first();
    CompanyEntry entry;
    if (first == QLatin1String("qa")) {
        entry.serverType = QStringLiteral("QA");
    } else if (first == QLatin1String("dev")) {
        entry.serverType = QStringLiteral("DEV");
    } else if (first == QLatin1String("staging")) {
        entry.serverType = QStringLiteral("STAGING");
    } else {
        entry.serverType = QStringLiteral("PROD");
    }
    entry.companyName = pieces.last().trimmed();
    return entry;
}

AuthDomainBloc::AuthDomainBloc(std::shared_ptr<AuthDomainRepository> repository, std::shared_ptr<LocalStorage> storage)
    : Bloc(QStringLiteral("AuthDomainBloc"), AuthDomainState{}), repository_(std::move(repository)), storage_(std::move(storage)) {
    on<CheckCompanyEvent>([this](CheckCompanyEvent e, Emitter emit) { return onCheckCompany(std::move(e), emit); });
    on<GetIpAddressInfo>([this](GetIpAddressInfo e, Emitter emit) { return onGetIpAddressInfo(std::move(e), emit); });
    on<SetError>([](SetError e, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.errorCompanyName = e.flag;
        emit(std::move(next));
        co_return;
    });
    on<ChangeStatus>([](ChangeStatus, Emitter emit) -> QCoro::Task<void> {
        auto next = emit.state();
        next.checkCompanyStatus = SubmissionStatus::initial;
        emit(std::move(next));
        co_return;
    });
}

QCoro::Task<void> AuthDomainBloc::onCheckCompany(CheckCompanyEvent event, Emitter emit) {
    auto busy = emit.state();
    busy.checkCompanyStatus = SubmissionStatus::inProgress;
    emit(std::move(busy));
    std::exception_ptr failure;
    try {
        auto searching = repository_->searchCompany(event.companyName);
        const Json answer = co_await emit.await(std::move(searching));
        const auto id = answer.is_object() ? answer.find("id") : answer.end();
        const auto sub = answer.is_object() ? answer.find("subdomen") : answer.end();
        if (!answer.is_object() || id == answer.end() || sub == answer.end() || !id->is_string() || !sub->is_string()) {
            throw std::runtime_error("The company search answer lacks a text id or sub-domain");
        }
        auto next = emit.state();
        next.checkCompanyStatus = SubmissionStatus::success;
        next.companyId = QString::fromStdString(id->get<std::string>());
        next.subdomen = QString::fromStdString(sub->get<std::string>());
        next.errorCompanyName = false;
        emit(std::move(next));
        co_return;
    } catch (const bloc::HandlerCancelled&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(failure);
    auto next = emit.state();
    next.checkCompanyStatus = SubmissionStatus::failure;
    // A server out of reach said nothing of the company's name.
    next.errorCompanyName = !net::serverUnavailableDetail(failure);
    next.errorMessage = net::errorMessage(failure);
    emit(std::move(next));
}

QCoro::Task<void> AuthDomainBloc::onGetIpAddressInfo(GetIpAddressInfo event, Emitter emit) {
    auto looking = repository_->getIpAddressInfo(event.companyName);
    const IpAddressInfoEntity info = co_await emit.await(std::move(looking));
    auto storing = storage_->setCountry(info.country.value_or(QStringLiteral("UZ")));
    co_await std::move(storing);
}

}  // namespace tovix::auth
