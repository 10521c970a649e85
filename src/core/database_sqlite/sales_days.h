#pragma once

// The sales history's figures kept per sale day beside the order tables: for each day, company
// and shop the listed orders' counts and sums by recorded status and order type, the takings by
// payment type name and the goods by unit, as the statistics of a period count them; and the same
// figures per payment type and per seller, over the orders that have them. Triggers note the
// order of every write of its row or of the child rows the figures read, in the writer's
// transaction, its figures as they stood taken out of the kept ones; a read sums the noted orders
// from their rows beside the kept days, and the database thread takes them in again a few a slice.
// A bulk write notes every day instead: the noted days are summed again whole from the tables
// before a read of them (and in slices on the database thread). So the kept figures with the
// noted orders' are always those of the rows.
// The objects are named with the search index's prefix: schema checks and wipes leave them out.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovix {
struct OrderSql;
}

namespace tovix::sql {

class Session;

namespace sales_days {

// Creates the objects when missing or not as this build writes them, every day noted.
void ensure(Session& s);
// Whether every object is there.
bool ready(Session& s);
// The triggers dropped for a bulk write (a first load, a wipe); `resume` puts them back and
// notes every day, since the write was not followed.
void suspend(Session& s);
void resume(Session& s);
// Sums the noted days again, those from `firstDay` to `lastDay` ("yyyy-MM-dd") when given.
void catchUp(Session& s, const std::optional<std::pair<QString, QString>>& days = std::nullopt);
// A few noted orders taken in, and a few orders of a noted day read (a day of a large shop holds
// thousands: a write waits for one slice, not for a day); whether more are noted.
bool catchUpSlice(Session& s);
// The selection the kept days answer: a company's listed orders sold from `firstDay` to
// `lastDay`, in the shops of `shopIds` (none: every shop); beside them the orders of `extraIds`
// (those outside the days that are counted all the same), summed from their rows. With a
// filter, only the orders that have a payment of the type `filter->id` (by its id), or a line
// whose first credited seller is `filter->id`.
struct Selection {
    enum FilterKind { paymentType,
                      seller };
    struct Filter {
        FilterKind kind = paymentType;
        QString id;
    };
    QString companyId;
    QString firstDay, lastDay;
    std::optional<QStringList> shopIds;
    std::optional<Filter> filter;
    QStringList extraIds;
};

// Whether a day the selection reads is noted (its kept figures are not its rows' yet; a noted
// order is read beside them).
bool notedIn(Session& s, const Selection& selection);
// A few orders of the noted days the selection reads read; whether more of its days are noted.
bool catchUpSliceIn(Session& s, const Selection& selection);

struct PaymentTotal {
    QString name;
    double amount = 0;
};

struct UnitTotal {
    QString unit;
    std::optional<QString> precision;
    double quantity = 0;
};

// The figures of a selection. The counts by recorded status are those of the days alone.
struct Figures {
    qint64 dayOrders = 0, daySynced = 0;
    qint64 returns = 0, exchanges = 0;
    double products = 0, services = 0, saleSum = 0, returnSum = 0, exchangeSum = 0, exchanged = 0, returnedPieces = 0, unlined = 0;
    QList<PaymentTotal> payments;  // in the company's order of the types, then by name
    QList<UnitTotal> units;        // by unit name
};
Figures figuresOf(Session& s, const Selection& selection);
// The parts of the figures of a selection summed from its rows: the counts and sums, the
// takings by payment type, the goods by unit. Each may be read on its own, side by side.
enum FigureParts : int { totalsPart = 1,
                         paymentsPart = 2,
                         unitsPart = 4,
                         everyPart = 7 };
// The figures of the listed orders `where` picks (a condition over the orders as "o"), summed
// from their rows, or from the takings and goods kept for each order taken in; every one of them
// counts as a day's order. Only the `parts` asked are read.
Figures figuresOf(Session& s, const OrderSql& where, int parts = everyPart);
// The goods the returns and exchanges of the listed orders `where` picks took back, by unit
// (services apart): read from their lines, for the period report.
QList<UnitTotal> returnedUnitsOf(Session& s, const OrderSql& where);
// The `parts` of `part` put into `into`.
void takePart(Figures& into, Figures part, int parts);
// The number of listed orders of the selection's days alone (what figuresOf counts as dayOrders).
qint64 dayOrdersOf(Session& s, const Selection& selection);

// Which of `orderIds` the selection lists (its period aside): their recorded status (synced or
// not) and whether their sale day lies in the selection's days.
struct Listed {
    QString id;
    bool synced = false;
    bool inDays = false;
};
QList<Listed> listedAmong(Session& s, const Selection& selection, const QStringList& orderIds);

}  // namespace sales_days
}  // namespace tovix::sql
