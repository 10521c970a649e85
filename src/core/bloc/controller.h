#pragma once

// The one base of every screen controller (Cubit and Bloc): an immutable State value, a change
// signal, equal states not emitted, per-event handling modes, a closed-check after every wait,
// one-shot effects apart from the state, an observer hook and optional persisted state.

#include "core/async/async.h"
#include "core/async/subscription.h"
#include "core/value/value.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <variant>

namespace tovix::bloc {

class ControllerBase;

// Lazily computed texts, so that an observer that ignores a change costs nothing.
struct Change {
    std::function<QString()> currentText;
    std::function<QString()> nextText;
};

class ControllerObserver {
public:
    virtual ~ControllerObserver() = default;
    virtual void onCreate(const ControllerBase&) {}
    virtual void onEvent(const ControllerBase&, const std::function<QString()>& /*eventText*/) {}
    virtual void onChange(const ControllerBase&, const Change&) {}
    virtual void onError(const ControllerBase&, std::exception_ptr) {}
    virtual void onClose(const ControllerBase&) {}

    // The process-wide observer; none by default.
    static void install(std::shared_ptr<ControllerObserver> observer);
    static ControllerObserver* current();
};

// Storage of persisted controller state: the State's JSON under a key.
class HydratedStorage {
public:
    virtual ~HydratedStorage() = default;
    virtual std::optional<Json> read(const QString& key) = 0;
    virtual void write(const QString& key, const Json& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual void clear() = 0;

    // The process-wide storage, installed at start-up; none until then.
    static void install(std::shared_ptr<HydratedStorage> storage);
    static std::shared_ptr<HydratedStorage> current();
};

// Thrown by Emitter::await when the controller closed or the run was superseded while waiting;
// the dispatcher swallows it.
struct HandlerCancelled {};

// A controller owned by a shared_ptr is kept alive by its running handlers: a late answer then
// meets a closed controller rather than freed memory.
class ControllerBase : public QObject, public std::enable_shared_from_this<ControllerBase> {
    Q_OBJECT
public:
    explicit ControllerBase(QString name, QObject* parent = nullptr);
    ~ControllerBase() override;

    const QString& controllerName() const { return name_; }
    bool isClosed() const { return closed_; }

    // Idempotent. Running handlers see the controller closed at their next check.
    void close();

    // Held across the waits of a coroutine that reads members after them; empty when the
    // controller is not owned by a shared_ptr.
    std::shared_ptr<const ControllerBase> keepAlive() const { return weak_from_this().lock(); }

Q_SIGNALS:
    void stateChanged();
    void closed();

protected:
    void reportError(std::exception_ptr error) const;
    virtual void onClosing() {}

private:
    QString name_;
    bool closed_ = false;
};

namespace detail {
// The error of an event nobody registered a handler for; built out of line, once.
std::exception_ptr noHandlerError(const std::type_info& event);

template <class T>
QString textOrType(const T& v) {
    if constexpr (boost::describe::has_describe_members<T>::value) {
        return tovix::toText(v);
    } else {
        return QString::fromLatin1(typeid(T).name());
    }
}
}  // namespace detail

template <class S, class Effect = std::monostate>
class Cubit : public ControllerBase {
public:
    using State = S;

    explicit Cubit(QString name, State initial, QObject* parent = nullptr)
        : ControllerBase(std::move(name), parent), state_(std::move(initial)) {}

    const State& state() const { return state_; }

    [[nodiscard]] Subscription listen(std::function<void(const State&)> fn) { return stateListeners_.subscribe(std::move(fn)); }
    [[nodiscard]] Subscription onEffect(std::function<void(const Effect&)> fn) { return effectListeners_.subscribe(std::move(fn)); }

    // Persist the state under `key`: a stored state replaces the initial one now, and every
    // later state is written back. Call from the derived constructor.
    void enablePersistence(QString key, std::function<Json(const State&)> toJsonFn,
                           std::function<std::optional<State>(const Json&)> fromJsonFn) {
        storageKey_ = std::move(key);
        toJson_ = std::move(toJsonFn);
        if (auto storage = HydratedStorage::current()) {
            try {
                if (auto stored = storage->read(storageKey_)) {
                    if (auto restored = fromJsonFn(*stored)) state_ = std::move(*restored);
                }
            } catch (...) {
                reportError(std::current_exception());
            }
        }
        persist();
    }

    // Persistence through the value facility, for described States.
    void enablePersistence(QString key) {
        enablePersistence(
            std::move(key), [](const State& s) { return tovix::toJson(s); },
            [](const Json& j) -> std::optional<State> { return tovix::fromJson<State>(j); });
    }

    void clearPersisted() {
        if (auto storage = HydratedStorage::current(); storage && !storageKey_.isEmpty()) storage->remove(storageKey_);
    }

protected:
    // Equal states are not emitted; nothing is emitted once closed.
    void emitState(State next) {
        if (isClosed()) return;
        if (emittedOnce_ && next == state_) return;
        if (auto* observer = ControllerObserver::current()) {
            observer->onChange(*this, Change{[this] { return detail::textOrType(state_); },
                                             [&next] { return detail::textOrType(next); }});
        }
        state_ = std::move(next);
        emittedOnce_ = true;
        persist();
        stateListeners_.notify(state_);
        Q_EMIT stateChanged();
    }

    void emitEffect(Effect effect) {
        if (isClosed()) return;
        effectListeners_.notify(effect);
    }

private:
    void persist() {
        if (storageKey_.isEmpty() || !toJson_) return;
        if (auto storage = HydratedStorage::current()) {
            try {
                storage->write(storageKey_, toJson_(state_));
            } catch (...) {
                reportError(std::current_exception());
            }
        }
    }

    State state_;
    bool emittedOnce_ = false;
    Listeners<State> stateListeners_;
    Listeners<Effect> effectListeners_;
    QString storageKey_;
    std::function<Json(const State&)> toJson_;
};

// How the handlers of one event type run.
enum class EventMode {
    Concurrent,   // every event starts a run at once
    Sequential,   // one run at a time, the others queued in order
    Droppable,    // an event that arrives while a run is busy is dropped
    Restartable,  // a new event voids the older run (its emits are ignored from then on)
};

template <class S, class Effect = std::monostate>
class Bloc : public Cubit<S, Effect> {
    using Base = Cubit<S, Effect>;

public:
    using State = S;

    explicit Bloc(QString name, State initial, QObject* parent = nullptr) : Base(std::move(name), std::move(initial), parent) {}

    // The handle a handler emits through. It is void once the controller closed or (restartable)
    // a newer event superseded this run.
    class Emitter {
    public:
        bool isDone() const { return !bloc_ || bloc_->isClosed() || token_->voided; }
        void operator()(State next) const {
            if (!isDone()) static_cast<Bloc*>(bloc_.data())->emitState(std::move(next));
        }
        void effect(Effect e) const {
            if (!isDone()) static_cast<Bloc*>(bloc_.data())->emitEffect(std::move(e));
        }
        // The controller's current state; only valid while !isDone().
        const State& state() const { return static_cast<Bloc*>(bloc_.data())->state(); }

        // Awaits `task`, then throws HandlerCancelled if the run is done: the closed-check after a wait.
        template <class T>
        QCoro::Task<T> await(QCoro::Task<T> task) const {
            auto self = *this;
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                if (self.isDone()) throw HandlerCancelled{};
            } else {
                T value = co_await std::move(task);
                if (self.isDone()) throw HandlerCancelled{};
                co_return value;
            }
        }

    private:
        friend class Bloc;
        struct Token {
            bool voided = false;
        };
        Emitter(QPointer<ControllerBase> bloc, std::shared_ptr<Token> token) : bloc_(std::move(bloc)), token_(std::move(token)) {}
        QPointer<ControllerBase> bloc_;
        std::shared_ptr<Token> token_;
    };

    template <class E>
    using Handler = std::function<QCoro::Task<void>(E event, Emitter emit)>;

    template <class E>
    void on(Handler<E> handler, EventMode mode = EventMode::Concurrent,
            std::chrono::milliseconds debounce = std::chrono::milliseconds::zero()) {
        auto reg = std::make_shared<Registration<E>>();
        reg->handler = std::move(handler);
        reg->mode = mode;
        reg->debounce = debounce;
        registrations_[std::type_index(typeid(E))] = reg;
    }

    // Only the lookup is built where events are added; the handling itself (queueing, debounce,
    // the run's coroutine) is built once per event type, where its handler is registered.
    template <class E>
    void add(E event) {
        if (this->isClosed()) return;
        auto it = registrations_.find(std::type_index(typeid(E)));
        if (it == registrations_.end()) {
            this->reportError(detail::noHandlerError(typeid(E)));
            return;
        }
        it->second->accept(*this, it->second, &event);
    }

private:
    struct RegistrationBase {
        virtual ~RegistrationBase() = default;
        // `event` points at an event of the registered type; it is moved from.
        virtual void accept(Bloc& bloc, const std::shared_ptr<RegistrationBase>& self, void* event) = 0;
    };

    template <class E>
    struct Registration : RegistrationBase {
        void accept(Bloc& bloc, const std::shared_ptr<RegistrationBase>& self, void* event) override {
            bloc.accept(std::static_pointer_cast<Registration>(self), std::move(*static_cast<E*>(event)));
        }

        Handler<E> handler;
        EventMode mode = EventMode::Concurrent;
        std::chrono::milliseconds debounce{0};
        int running = 0;
        std::deque<E> queue;
        std::shared_ptr<typename Emitter::Token> current;
        std::optional<E> pending;
        std::unique_ptr<QTimer> timer;
    };

    template <class E>
    void accept(const std::shared_ptr<Registration<E>>& reg, E event) {
        if (auto* observer = ControllerObserver::current()) {
            observer->onEvent(*this, [&event] { return detail::textOrType(event); });
        }
        if (reg->debounce.count() > 0) {
            reg->pending = std::move(event);
            if (!reg->timer) {
                reg->timer = std::make_unique<QTimer>();
                reg->timer->setSingleShot(true);
                QObject::connect(reg->timer.get(), &QTimer::timeout, this, [this, weak = std::weak_ptr(reg)] {
                    if (auto r = weak.lock(); r && r->pending) {
                        E e = std::move(*r->pending);
                        r->pending.reset();
                        dispatch(r, std::move(e));
                    }
                });
            }
            reg->timer->start(reg->debounce);
            return;
        }
        dispatch(reg, std::move(event));
    }

    template <class E>
    void dispatch(const std::shared_ptr<Registration<E>>& reg, E event) {
        switch (reg->mode) {
        case EventMode::Concurrent:
            break;
        case EventMode::Sequential:
            if (reg->running > 0) {
                reg->queue.push_back(std::move(event));
                return;
            }
            break;
        case EventMode::Droppable:
            if (reg->running > 0) return;
            break;
        case EventMode::Restartable:
            if (reg->current) reg->current->voided = true;
            break;
        }
        auto token = std::make_shared<typename Emitter::Token>();
        reg->current = token;
        ++reg->running;
        runHandler(QPointer<ControllerBase>(this), reg, std::move(event), Emitter(QPointer<ControllerBase>(this), token));
    }

    // Static: the controller may be gone when a run resumes, so the run holds only what it owns.
    template <class E>
    static QCoro::Task<void> runHandler(QPointer<ControllerBase> self, std::shared_ptr<Registration<E>> reg, E event, Emitter emit) {
        // Released after the handler's frame: a member handler may resume after its owner let go.
        const auto keep = self ? self->keepAlive() : nullptr;
        try {
            auto running = reg->handler(std::move(event), emit);  // named: see async.h
            co_await std::move(running);
        } catch (const HandlerCancelled&) {
        } catch (...) {
            if (self) static_cast<Bloc*>(self.data())->reportError(std::current_exception());
        }
        --reg->running;
        if (!self || self->isClosed()) co_return;
        if (reg->mode == EventMode::Sequential && !reg->queue.empty()) {
            E next = std::move(reg->queue.front());
            reg->queue.pop_front();
            static_cast<Bloc*>(self.data())->dispatch(reg, std::move(next));
        }
    }

    std::unordered_map<std::type_index, std::shared_ptr<RegistrationBase>> registrations_;
};

}  // namespace tovix::bloc
