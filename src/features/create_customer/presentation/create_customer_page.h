#pragma once

#include "core/bloc/owned.h"

// Registration of a new customer at the till: names, birth date, gender and one phone number.
// It closes with the new customer, which the opener may attach to a sale.

#include "features/create_customer/presentation/create_customer_bloc.h"
#include "shared/domain/entities/customer_entity.h"

#include <QWidget>

#include <memory>

namespace tovix {
class AppSwitch;
class CustomButton;
class CustomTextField;
class CustomMultiPhoneField;
}  // namespace tovix

namespace tovix::create_customer {

class CreateCustomerPage : public QWidget {
    Q_OBJECT
public:
    CreateCustomerPage(std::shared_ptr<CreateCustomerRepository> repository, QString shopId, std::optional<QString> firstName, QString country,
                       QWidget* parent = nullptr);
    ~CreateCustomerPage() override;

    // Opens the page in a sheet from the right, 768 wide; the new customer, or none.
    static QCoro::Task<std::optional<CustomerEntity>> open(QWidget* context, std::shared_ptr<CreateCustomerRepository> repository, QString shopId,
                                                           std::optional<QString> firstName, QString country);

    // "yyyy-MM-dd" with zero padding when the three parts make a date; empty when a part is
    // missing; none when they make no date (31 April, 29 February 1990).
    static std::optional<QString> birthDateOf(const QString& year, const QString& month, const QString& day);

    CreateCustomerBloc* bloc() const { return bloc_.get(); }
    CustomTextField* firstNameField() const { return firstName_; }
    CustomTextField* lastNameField() const { return lastName_; }
    CustomTextField* middleNameField() const { return middleName_; }
    CustomTextField* dayField() const { return day_; }
    CustomTextField* monthField() const { return month_; }
    CustomTextField* yearField() const { return year_; }
    // Male on the left (index 1), female on the right (index 0).
    AppSwitch* genderSwitch() const { return genderSwitch_; }
    AppSwitch* languageSwitch() const { return languageSwitch_; }
    CustomMultiPhoneField* phoneField() const { return phone_; }
    CustomButton* addButton() const { return add_; }
    bool firstNameError() const { return firstNameError_; }
    bool phoneError() const { return phoneError_; }
    const QString& gender() const { return gender_; }

Q_SIGNALS:
    void created(const tovix::CustomerEntity& customer);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool focusedOnce_ = false;
    void submit();
    void birthPartChanged(CustomTextField* field, int limit);
    void render(const CreateCustomerState& s);

    bloc::Owned<CreateCustomerBloc> bloc_;
    Subscription subscription_;
    QString shopId_;
    QString gender_;
    QString phoneNumber_;
    bool firstNameError_ = false;
    bool phoneError_ = false;
    CustomTextField* firstName_ = nullptr;
    CustomTextField* lastName_ = nullptr;
    CustomTextField* middleName_ = nullptr;
    CustomTextField* day_ = nullptr;
    CustomTextField* month_ = nullptr;
    CustomTextField* year_ = nullptr;
    AppSwitch* genderSwitch_ = nullptr;
    AppSwitch* languageSwitch_ = nullptr;
    CustomMultiPhoneField* phone_ = nullptr;
    CustomButton* add_ = nullptr;
};

}  // namespace tovix::create_customer
