#include "features/desktop_update/domain/desktop_update_types.h"

#include <QRegularExpression>

namespace tovix::desktop_update {

namespace {

template <class E>
E enumFromName(const QString& name, E fallback) {
    E found = fallback;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto d) {
        if (name == QLatin1String(d.name)) found = d.value;
    });
    return found;
}

template <class E>
QString enumText(E v) {
    const std::string_view n = enumName(v);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

// Identifiers compared one by one: numeric ones as numbers and below alphanumeric ones.
int compareIdentifiers(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        bool an = false, bn = false;
        const quint64 av = a[i].toULongLong(&an);
        const quint64 bv = b[i].toULongLong(&bn);
        if (an && bn) {
            if (av != bv) return av < bv ? -1 : 1;
        } else if (an != bn) {
            return an ? -1 : 1;
        } else if (const int c = a[i].compare(b[i]); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

DesktopUpdatePlatform platformFromName(const QString& name) { return enumFromName(name, DesktopUpdatePlatform::unknown); }
DesktopUpdateArchitecture architectureFromName(const QString& name) { return enumFromName(name, DesktopUpdateArchitecture::unknown); }
DesktopUpdateChannel channelFromName(const QString& name) { return enumFromName(name, DesktopUpdateChannel::unknown); }
QString nameOf(DesktopUpdatePlatform v) { return enumText(v); }
QString nameOf(DesktopUpdateArchitecture v) { return enumText(v); }
QString nameOf(DesktopUpdateChannel v) { return enumText(v); }

QString failureText(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const DesktopUpdateError& e) {
        return e.text();
    } catch (const DesktopUpdateFailure& f) {
        return toText(f);
    } catch (const DesktopUpdatePolicyPending&) {
        return QStringLiteral("DesktopUpdatePolicyPending");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

DesktopUpdateError::DesktopUpdateError(DesktopUpdateFailure kind, std::exception_ptr cause, QString stackTrace)
    : kind_(kind), cause_(std::move(cause)), causeText_(failureText(cause_)), stackTrace_(std::move(stackTrace)) {
    what_ = text().toStdString();
}

DesktopUpdateError DesktopUpdateError::from(std::exception_ptr error, std::optional<DesktopUpdateFailure> kind, QString stackTrace) {
    try {
        std::rethrow_exception(error);
    } catch (const DesktopUpdateError& e) {
        return e;
    } catch (const DesktopUpdateFailure& f) {
        return DesktopUpdateError(f, error, std::move(stackTrace));
    } catch (...) {
    }
    return DesktopUpdateError(kind.value_or(DesktopUpdateFailure::unknown), error, std::move(stackTrace));
}

QString DesktopUpdateError::text() const {
    return QStringLiteral("DesktopUpdateError(kind: ") + toText(kind_) + QStringLiteral(", cause: ") + causeText_ +
           QStringLiteral(", stackTrace: ") + stackTrace_ + QLatin1Char(')');
}

SemanticVersion SemanticVersion::parse(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^(0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)(?:-((?:0|[1-9]\\d*|\\d*[A-Za-z-][0-9A-Za-z-]*)(?:\\.(?:0|[1-9]\\d*|\\d*[A-Za-z-][0-9A-Za-z-]*))*))?"
        "(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) throw DesktopUpdateFormatError(QStringLiteral("Not a semantic version: ") + text);
    SemanticVersion v;
    bool ok = true;
    v.major = m.captured(1).toULongLong(&ok);
    if (ok) v.minor = m.captured(2).toULongLong(&ok);
    if (ok) v.patch = m.captured(3).toULongLong(&ok);
    if (!ok) throw DesktopUpdateFormatError(QStringLiteral("Version number out of range: ") + text);
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) v.preRelease = m.captured(4).split(QLatin1Char('.'));
    if (m.hasCaptured(5) && !m.captured(5).isEmpty()) v.build = m.captured(5).split(QLatin1Char('.'));
    return v;
}

int SemanticVersion::compare(const SemanticVersion& o, bool withBuild) const {
    for (const auto& [a, b] : {std::pair{major, o.major}, std::pair{minor, o.minor}, std::pair{patch, o.patch}}) {
        if (a != b) return a < b ? -1 : 1;
    }
    // A release ranks above its pre-releases.
    if (preRelease.isEmpty() != o.preRelease.isEmpty()) return preRelease.isEmpty() ? 1 : -1;
    if (const int c = compareIdentifiers(preRelease, o.preRelease); c != 0) return c;
    if (!withBuild) return 0;
    // Build metadata counts last; none ranks below some.
    if (build.isEmpty() != o.build.isEmpty()) return build.isEmpty() ? -1 : 1;
    return compareIdentifiers(build, o.build);
}

int compareVersions(const QString& running, const QString& offered) {
    return SemanticVersion::parse(offered).compare(SemanticVersion::parse(running));
}

}  // namespace tovix::desktop_update
