// The list of windows that observe a piece of program state, and how they
// are told of a change.
#pragma once

#include <algorithm>
#include <vector>

namespace kw {

template <typename Observer> class ObserverList {
public:
    // An observer comes once, however often it is added.
    void add(Observer* observer) {
        if (std::find(list_.begin(), list_.end(), observer) == list_.end())
            list_.push_back(observer);
    }
    void remove(Observer* observer) { std::erase(list_, observer); }

    // Tells every observer, in the order they came. An observer may go
    // away while another is told: the call walks a copy, and one that has
    // gone meanwhile is not told.
    template <typename Call> void notify(Call call) const {
        const std::vector<Observer*> observers = list_;
        for (Observer* o : observers)
            if (std::find(list_.begin(), list_.end(), o) != list_.end())
                call(*o);
    }

private:
    std::vector<Observer*> list_;
};

} // namespace kw
