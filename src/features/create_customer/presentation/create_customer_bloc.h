/*
 * Holds the state of one registration and the events that move it: from initial to in progress,
 * then to success or failure, and by a status event to whatever the page asks for.
 */
#pragma once

// Saves the registration form. The customer id is made once per page, so a retry after a
// failure registers under the same id.

#include "core/bloc/controller.h"
#include "features/create_customer/domain/create_customer_repository.h"
#include "features/shared/submission_status.h"

#include <memory>

namespace tovix::create_customer {

struct CreateCustomerState {
    SubmissionStatus createStatus = SubmissionStatus::initial;
    // The create handler puts translated text here on failure, not a message key.
    std::optional<QString> errorMessage;
    bool operator==(const CreateCustomerState&) const = default;
};
TOVIX_VALUE(CreateCustomerState, createStatus, errorMessage)

struct CreateEvent {
    QString firstname;
    QString lastname;
    QString middleName;
    // "yyyy-MM-dd", or empty when a part of the date was left blank.
    QString birthDate;
    // "male" or "female" once chosen; the stored copy is in capitals.
    QString gender;
    QString phoneNumber;
    QString shopId;
    bool operator==(const CreateEvent&) const = default;
};
TOVIX_VALUE(CreateEvent, firstname, lastname, middleName, birthDate, gender, phoneNumber, shopId)

struct ChangeStatusEvent {
    SubmissionStatus status = SubmissionStatus::initial;
    QString errorMessage;
};

class CreateCustomerBloc : public bloc::Bloc<CreateCustomerState> {
public:
    explicit CreateCustomerBloc(std::shared_ptr<CreateCustomerRepository> repository, QObject* parent = nullptr);
    const QString& customerId() const { return customerId_; }

private:
    std::shared_ptr<CreateCustomerRepository> repository_;
    QString customerId_;
};

}  // namespace tovix::create_customer
