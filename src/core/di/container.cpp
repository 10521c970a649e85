#include "core/di/container.h"

#include "core/debugging/log.h"

#include <algorithm>

namespace tovix::di {

namespace {

// Clears a flag when the scope that set it ends, however it ends.
template <class T>
class Restore {
public:
    Restore(T& ref, T value) : ref_(ref), old_(std::exchange(ref, value)) {}
    ~Restore() { ref_ = old_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& ref_;
    T old_;
};

}  // namespace

Container::Container(QString environment) : environment_(std::move(environment)) {}

Container::~Container() = default;

Container& Container::instance() {
    static Container container;
    return container;
}

QCoro::Task<void> Container::pushScopeImpl(QString name, std::function<QCoro::Task<void>(Container&)> fill) {
    if (filling_) {
        throw ContainerError(QStringLiteral("cannot push the scope \"%1\" while the scope \"%2\" is being filled")
                                 .arg(name, filling_->name));
    }
    scopes_.push_back(std::make_unique<Scope>(Scope{name, {}}));
    Scope* scope = scopes_.back().get();
    std::exception_ptr failure;
    {
        Restore<Scope*> filling(filling_, scope);
        try {
            auto filling = fill(*this);
            co_await std::move(filling);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure) co_return;
    // Roll back: nothing of the half-built scope stays reachable.
    auto it = std::find_if(scopes_.begin(), scopes_.end(), [scope](const auto& s) { return s.get() == scope; });
    if (it != scopes_.end()) {
        std::unique_ptr<Scope> owned = std::move(*it);
        scopes_.erase(it);
        auto disposing = disposeScope(std::move(owned));
        co_await std::move(disposing);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> Container::dropScope(QString name) {
    auto it = std::find_if(scopes_.rbegin(), scopes_.rend(), [&](const auto& s) { return s->name == name; });
    if (it == scopes_.rend()) throw ContainerError(QStringLiteral("there is no scope \"%1\" to drop").arg(name));
    if (filling_ == it->get()) throw ContainerError(QStringLiteral("cannot drop the scope \"%1\" while it is being filled").arg(name));
    std::unique_ptr<Scope> owned = std::move(*it);
    scopes_.erase(std::next(it).base());
    auto disposing = disposeScope(std::move(owned));
    co_await std::move(disposing);
}

QCoro::Task<void> Container::disposeScope(std::unique_ptr<Scope> scope) {
    for (auto type = scope->types.rbegin(); type != scope->types.rend(); ++type) {
        for (auto reg = type->registrations.rbegin(); reg != type->registrations.rend(); ++reg) {
            Registration& r = **reg;
            if (!r.instance || !r.dispose) continue;
            std::shared_ptr<void> object = std::move(r.instance);
            try {
                auto disposing = r.dispose(std::move(object));
                co_await std::move(disposing);
            } catch (...) {
                // Disposal functions log their own failures; this guard only keeps the drop going.
                Log::e(QStringLiteral("Dependency container: disposing %1 failed").arg(r.key.text()),
                       LogError(std::current_exception()));
            }
        }
    }
    // Objects without a disposal function are released with the scope, in the same order.
    for (auto type = scope->types.rbegin(); type != scope->types.rend(); ++type) {
        for (auto reg = type->registrations.rbegin(); reg != type->registrations.rend(); ++reg) (*reg)->instance.reset();
    }
}

bool Container::hasScope(const QString& name) const {
    return std::any_of(scopes_.begin(), scopes_.end(), [&](const auto& s) { return s->name == name; });
}

QString Container::topScopeName() const {
    return scopes_.empty() ? QString() : scopes_.back()->name;
}

int Container::scopeCount() const {
    return int(scopes_.size());
}

Container::Registration* Container::addErased(Key key, Lifetime lifetime,
                                              std::function<std::shared_ptr<void>(Container&)> make,
                                              std::function<QCoro::Task<void>(std::shared_ptr<void>)> dispose) {
    if (!filling_) {
        throw ContainerError(QStringLiteral("%1 can only be registered while a scope is being filled").arg(key.text()));
    }
    if (lifetime == Lifetime::factory && dispose) {
        throw ContainerError(QStringLiteral("the factory %1 cannot have a disposal function").arg(key.text()));
    }
    auto type = std::find_if(filling_->types.begin(), filling_->types.end(), [&](const TypeEntry& t) { return t.type == key.type; });
    if (type == filling_->types.end()) {
        filling_->types.push_back(TypeEntry{key.type, {}});
        type = std::prev(filling_->types.end());
    }
    for (const auto& r : type->registrations) {
        if (r->key.name == key.name) {
            throw ContainerError(QStringLiteral("%1 is already registered in the scope \"%2\"").arg(key.text(), filling_->name));
        }
    }
    auto reg = std::make_unique<Registration>(Registration{std::move(key), lifetime, std::move(make), std::move(dispose), nullptr, false});
    Registration* raw = reg.get();
    // The unnamed registration of a type comes before its named ones.
    auto& list = type->registrations;
    list.insert(raw->key.name.isEmpty() ? list.begin() : list.end(), std::move(reg));
    return raw;
}

void Container::setAwaited(const Key& key, std::shared_ptr<void> object) {
    Registration* r = find(key);
    if (!r) throw ContainerError(QStringLiteral("%1 disappeared while it was being built").arg(key.text()));
    r->instance = std::move(object);
}

void Container::create(Registration& r) {
    if (r.creating) throw ContainerError(QStringLiteral("%1 depends on itself").arg(r.key.text()));
    Restore<bool> creating(r.creating, true);
    std::shared_ptr<void> object = r.make(*this);
    if (!object) throw ContainerError(QStringLiteral("the factory of %1 returned nothing").arg(r.key.text()));
    r.instance = std::move(object);
}

std::shared_ptr<void> Container::resolve(const Key& key) {
    Registration* r = find(key);
    if (!r) throw ContainerError(QStringLiteral("%1 is not registered").arg(key.text()));
    switch (r->lifetime) {
    case Lifetime::factory: {
        if (r->creating) throw ContainerError(QStringLiteral("%1 depends on itself").arg(r->key.text()));
        Restore<bool> creating(r->creating, true);
        std::shared_ptr<void> object = r->make(*this);
        if (!object) throw ContainerError(QStringLiteral("the factory of %1 returned nothing").arg(r->key.text()));
        return object;
    }
    case Lifetime::lazySingleton:
    case Lifetime::eagerSingleton:
        if (!r->instance) create(*r);
        return r->instance;
    case Lifetime::awaitedSingleton:
        if (!r->instance) throw ContainerError(QStringLiteral("%1 is not built yet").arg(r->key.text()));
        return r->instance;
    }
    return nullptr;
}

const Container::Registration* Container::find(const Key& key) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        for (const TypeEntry& type : (*scope)->types) {
            if (type.type != key.type) continue;
            for (const auto& r : type.registrations) {
                if (r->key.name == key.name) return r.get();
            }
        }
    }
    return nullptr;
}

Container::Registration* Container::find(const Key& key) {
    return const_cast<Registration*>(std::as_const(*this).find(key));
}

}  // namespace tovix::di
