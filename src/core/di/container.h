#pragma once

// The dependency container: a stack of named scopes holding registrations keyed by contract type
// and optional instance name. Lookups search the top scope first, then the scopes below it.
// Everything runs on the UI thread; lookups are synchronous.
//
// A scope is filled in one pass (pushScope). Factories and lazy singletons only record their
// factory; eager singletons are built at their place in the pass and awaited singletons have
// their asynchronous factory awaited there. Dropping a scope awaits the disposal function of
// every object that exists, in reverse order of registration: per registered type in reverse
// order of each type's first registration, and within a type the named registrations in reverse
// order before the unnamed one.

#include "core/debugging/log.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <boost/core/demangle.hpp>

#include <concepts>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace tovix::di {

class Container;

enum class Lifetime { factory,
                      lazySingleton,
                      eagerSingleton,
                      awaitedSingleton };

// A lookup of a type (and name) that no scope registers, or a registration that breaks the
// container's rules (duplicate, push while a scope is being filled, cycles).
class ContainerError : public std::logic_error {
public:
    explicit ContainerError(const QString& message) : std::logic_error(message.toStdString()) {}
};

template <class T>
using Factory = std::function<std::shared_ptr<T>(Container&)>;
template <class T>
using AsyncFactory = std::function<QCoro::Task<std::shared_ptr<T>>(Container&)>;

// A disposal function. Accepts a plain or an asynchronous callable taking the object.
template <class T>
class Disposal {
public:
    Disposal() = default;
    template <class F>
    requires std::invocable<F&, std::shared_ptr<T>>
    Disposal(F fn) {  // NOLINT(implicit)
        using R = std::invoke_result_t<F&, std::shared_ptr<T>>;
        if constexpr (std::is_same_v<R, QCoro::Task<void>>) {
            fn_ = std::move(fn);
        } else {
            fn_ = [fn = std::move(fn)](std::shared_ptr<T> object) mutable -> QCoro::Task<void> {
                fn(std::move(object));
                co_return;
            };
        }
    }
    explicit operator bool() const { return bool(fn_); }
    QCoro::Task<void> operator()(std::shared_ptr<T> object) const { return fn_(std::move(object)); }

private:
    std::function<QCoro::Task<void>(std::shared_ptr<T>)> fn_;
};

// A member function as disposal: `disposeBy(&WebSocketService::dispose)`.
template <class T, class R>
Disposal<T> disposeBy(R (T::*method)()) {
    if constexpr (std::is_same_v<R, QCoro::Task<void>>) {
        // The frame keeps the object alive until its dispose has finished.
        return Disposal<T>([method](std::shared_ptr<T> object) -> QCoro::Task<void> {
            auto running = ((*object).*method)();
            co_await std::move(running);
        });
    } else {
        return Disposal<T>([method](std::shared_ptr<T> object) { ((*object).*method)(); });
    }
}

// A disposal that never fails: the member function runs and a failure is logged as `message`
// with its cause. `disposeLogged(&TovixSqliteDatabase::close, "Closing tovix.sqlite failed")`.
template <class T, class R>
Disposal<T> disposeLogged(R (T::*method)(), QString message) {
    return Disposal<T>([method, message](std::shared_ptr<T> object) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_same_v<R, QCoro::Task<void>>) {
                auto running = ((*object).*method)();
                co_await std::move(running);
            } else {
                ((*object).*method)();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) Log::e(message, LogError(failure));
    });
}

// The optional parts of a registration: instance name, environment marks, disposal.
template <class T>
struct Reg {
    QString name;
    QStringList env;
    Disposal<T> dispose;
};

class Container {
public:
    explicit Container(QString environment = QStringLiteral("prod"));
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // The process-wide instance.
    static Container& instance();

    const QString& environment() const { return environment_; }

    // Pushes a new empty scope and fills it with `fill`. Refused while another scope is being
    // filled. When `fill` fails the scope is taken off again (objects it created are disposed)
    // and the error is passed on.
    // `fill` is a plain or an asynchronous function of the container.
    template <class F>
    requires std::invocable<F&, Container&>
        QCoro::Task<void> pushScope(QString name, F fill) {
        if constexpr (std::is_same_v<std::invoke_result_t<F&, Container&>, QCoro::Task<void>>) {
            return pushScopeImpl(std::move(name), std::move(fill));
        } else {
            return pushScopeImpl(std::move(name), [fill = std::move(fill)](Container& c) mutable -> QCoro::Task<void> {
                fill(c);
                co_return;
            });
        }
    }

    // Takes the named scope off the stack, then awaits the disposal of every object it created.
    // A failing disposal is logged and the drop goes on. Fails when no such scope exists.
    QCoro::Task<void> dropScope(QString name);

    bool hasScope(const QString& name) const;
    QString topScopeName() const;
    int scopeCount() const;

    // --- registration, into the scope being filled ---
    template <class T>
    void factory(Factory<T> make, Reg<T> reg = {}) {
        add<T>(Lifetime::factory, std::move(make), std::move(reg));
    }
    template <class T>
    void lazy(Factory<T> make, Reg<T> reg = {}) {
        add<T>(Lifetime::lazySingleton, std::move(make), std::move(reg));
    }
    template <class T>
    void eager(Factory<T> make, Reg<T> reg = {}) {
        if (auto* r = add<T>(Lifetime::eagerSingleton, std::move(make), std::move(reg))) create(*r);
    }
    template <class T>
    QCoro::Task<void> awaited(AsyncFactory<T> make, Reg<T> reg = {}) {
        auto* r = add<T>(Lifetime::awaitedSingleton, nullptr, std::move(reg));
        if (!r) co_return;
        const Key key = r->key;
        auto making = make(*this);
        std::shared_ptr<T> object = co_await std::move(making);
        if (!object) throw ContainerError(QStringLiteral("the factory of %1 returned nothing").arg(key.text()));
        setAwaited(key, std::static_pointer_cast<void>(object));
    }

    // --- lookup ---
    template <class T>
    std::shared_ptr<T> get(const QString& name = {}) {
        return std::static_pointer_cast<T>(resolve(Key{typeid(T), name, typeNameOf<T>()}));
    }
    template <class T>
    bool isRegistered(const QString& name = {}) const {
        return find(Key{typeid(T), name, {}}) != nullptr;
    }
    // Whether the topmost registration of the type is a singleton whose object exists.
    template <class T>
    bool isCreated(const QString& name = {}) const {
        const Registration* r = find(Key{typeid(T), name, {}});
        return r && r->instance != nullptr;
    }

private:
    struct Key {
        std::type_index type;
        QString name;
        QString typeName;
        QString text() const { return name.isEmpty() ? typeName : typeName + QStringLiteral(" \"") + name + QLatin1Char('"'); }
    };
    struct Registration {
        Key key;
        Lifetime lifetime;
        std::function<std::shared_ptr<void>(Container&)> make;
        std::function<QCoro::Task<void>(std::shared_ptr<void>)> dispose;
        std::shared_ptr<void> instance;
        bool creating = false;
    };
    struct TypeEntry {
        std::type_index type;
        std::vector<std::unique_ptr<Registration>> registrations;  // unnamed first, then named in order
    };
    struct Scope {
        QString name;
        std::vector<TypeEntry> types;  // in order of each type's first registration
    };

    template <class T>
    static QString typeNameOf() {
        return QString::fromStdString(boost::core::demangle(typeid(T).name()));
    }

    template <class T>
    Registration* add(Lifetime lifetime, Factory<T> make, Reg<T> reg) {
        if (!reg.env.isEmpty() && !reg.env.contains(environment_)) return nullptr;
        std::function<std::shared_ptr<void>(Container&)> erased;
        if (make) erased = [make = std::move(make)](Container& c) { return std::static_pointer_cast<void>(make(c)); };
        std::function<QCoro::Task<void>(std::shared_ptr<void>)> dispose;
        if (reg.dispose) {
            dispose = [d = std::move(reg.dispose)](std::shared_ptr<void> object) {
                return d(std::static_pointer_cast<T>(std::move(object)));
            };
        }
        return addErased(Key{typeid(T), reg.name, typeNameOf<T>()}, lifetime, std::move(erased), std::move(dispose));
    }

    QCoro::Task<void> pushScopeImpl(QString name, std::function<QCoro::Task<void>(Container&)> fill);
    Registration* addErased(Key key, Lifetime lifetime, std::function<std::shared_ptr<void>(Container&)> make,
                            std::function<QCoro::Task<void>(std::shared_ptr<void>)> dispose);
    void setAwaited(const Key& key, std::shared_ptr<void> object);
    void create(Registration& r);
    std::shared_ptr<void> resolve(const Key& key);
    const Registration* find(const Key& key) const;
    Registration* find(const Key& key);
    static QCoro::Task<void> disposeScope(std::unique_ptr<Scope> scope);

    QString environment_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    Scope* filling_ = nullptr;
};

}  // namespace tovix::di
