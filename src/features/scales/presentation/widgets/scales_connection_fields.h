#pragma once

// The label scale's connection inputs, shown by the upload sheet and again by the progress
// dialog after a lost connection: four address octets, the UDP port and the PIN.

#include <QList>
#include <QFrame>
#include <QWidget>

namespace tovix {
class CustomTextField;
}

namespace tovix::scales {

// Four octets of three digits; a third digit or Enter moves on to the next octet.
class ScalesIpField : public QWidget {
    Q_OBJECT
public:
    explicit ScalesIpField(QWidget* parent = nullptr);
    CustomTextField* octet(int index) const { return octets_.value(index); }
    QList<QString> texts() const;
    // Fills octet i with part i of the dotted text; octets without a part keep their text.
    void fill(const QString& dotted);
    void setErrors(const QList<bool>& errors);

Q_SIGNALS:
    // The user changed octet `index`.
    void octetEdited(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<CustomTextField*> octets_;
    // The part a third digit moved the focus to, until it is typed in or left.
    int advancedTo_ = -1;
};

// At most four digits (the form takes ports up to 65535; the field keeps four characters).
class ScalesPortField : public QWidget {
    Q_OBJECT
public:
    explicit ScalesPortField(QWidget* parent = nullptr);
    CustomTextField* input() const { return input_; }
    QString text() const;
    void setText(const QString& text);
    void setError(bool error);

Q_SIGNALS:
    void edited();

private:
    CustomTextField* input_ = nullptr;
};

// Four digits, never shown in the clear; no error, no change reports.
class ScalesPinField : public QWidget {
    Q_OBJECT
public:
    explicit ScalesPinField(QWidget* parent = nullptr);
    CustomTextField* input() const { return input_; }
    QString text() const;
    void setText(const QString& text);

private:
    CustomTextField* input_ = nullptr;
};

// Two tips on a light grey card, with the scale's picture in its bottom-right corner.
class ScalesInfoBlock : public QFrame {
    Q_OBJECT
public:
    explicit ScalesInfoBlock(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The address field, then the port and the PIN side by side.
class ScalesConnectionFields : public QWidget {
    Q_OBJECT
public:
    explicit ScalesConnectionFields(QWidget* parent = nullptr);
    ScalesIpField* ip() const { return ip_; }
    ScalesPortField* port() const { return port_; }
    ScalesPinField* pin() const { return pin_; }

private:
    ScalesIpField* ip_ = nullptr;
    ScalesPortField* port_ = nullptr;
    ScalesPinField* pin_ = nullptr;
};

}  // namespace tovix::scales
