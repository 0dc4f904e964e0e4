#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace updater {

// The receivers of one kind of event, called in the order they were added,
// on the thread that raises the event. A receiver stays until its
// Subscription is destroyed; one removed, or added, while the event is being
// delivered is not called for it. Either side may go first.
template <typename... Args>
class Listeners {
    struct Slot {
        std::function<void(Args...)> receiver;
        bool removed = false;
    };
    struct Entry {
        std::size_t id;
        std::shared_ptr<Slot> slot;  // shared with a delivery under way
    };
    struct State {
        std::size_t nextId = 0;
        std::vector<Entry> entries;
    };

public:
    // Keeps one receiver added; removes it when destroyed.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept
            : state_(std::move(other.state_)), id_(other.id_)
        {
        }
        Subscription& operator=(Subscription&& other) noexcept
        {
            if (this != &other) {
                reset();
                state_ = std::move(other.state_);
                id_ = other.id_;
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        // Removes the receiver now.
        void reset()
        {
            if (const auto state = state_.lock()) {
                auto& entries = state->entries;
                for (auto it = entries.begin(); it != entries.end(); ++it)
                    if (it->id == id_) {
                        it->slot->removed = true;  // a delivery under way skips it
                        entries.erase(it);
                        break;
                    }
            }
            state_.reset();
        }

    private:
        friend class Listeners;
        Subscription(std::weak_ptr<State> state, std::size_t id) : state_(std::move(state)), id_(id) {}

        std::weak_ptr<State> state_;
        std::size_t id_ = 0;
    };

    // Adds a receiver, called until the returned subscription goes.
    [[nodiscard]] Subscription add(std::function<void(Args...)> receiver)
    {
        const std::size_t id = state_->nextId++;
        state_->entries.push_back({id, std::make_shared<Slot>(Slot{std::move(receiver), false})});
        return Subscription(state_, id);
    }

    // Calls every receiver present now.
    void call(Args... args) const
    {
        // (Not named "slots": Qt defines that word as a macro.)
        std::vector<std::shared_ptr<Slot>> present;
        present.reserve(state_->entries.size());
        for (const Entry& entry : state_->entries)
            present.push_back(entry.slot);
        for (const auto& slot : present)
            if (!slot->removed)
                slot->receiver(args...);
    }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace updater
