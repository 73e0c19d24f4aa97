#include "HostApplication.h"

#include "Message.h"

#include "vst3/strings.h"

#include <algorithm>
#include <poll.h>

namespace tamberly::host {

using namespace Steinberg;

tresult RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler || fd < 0)
        return kInvalidArgument;
    handlers_.push_back({handler, fd});
    return kResultOk;
}

tresult RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    auto before = handlers_.size();
    std::erase_if(handlers_, [&](const Handler& h) { return h.handler == handler; });
    return handlers_.size() != before ? kResultOk : kInvalidArgument;
}

tresult RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    double interval = static_cast<double>(milliseconds);
    timers_.push_back({handler, interval, nowMs_ + interval});
    return kResultOk;
}

tresult RunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    auto before = timers_.size();
    std::erase_if(timers_, [&](const Timer& t) { return t.handler == handler; });
    return timers_.size() != before ? kResultOk : kInvalidArgument;
}

void RunLoop::advance(double ms) {
    nowMs_ += std::max(0.0, ms);

    // Handlers may (un)register others from their callbacks: work on copies
    // and skip any that are gone by the time their turn comes.
    if (!handlers_.empty()) {
        std::vector<pollfd> fds;
        for (const auto& h : handlers_) fds.push_back({h.fd, POLLIN, 0});
        auto snapshot = handlers_;
        if (::poll(fds.data(), fds.size(), 0) > 0) {
            for (std::size_t i = 0; i < snapshot.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                bool still = std::any_of(handlers_.begin(), handlers_.end(), [&](const Handler& h) {
                    return h.handler == snapshot[i].handler && h.fd == snapshot[i].fd;
                });
                if (still)
                    snapshot[i].handler->onFDIsSet(snapshot[i].fd);
            }
        }
    }

    std::vector<Linux::ITimerHandler*> due;
    for (auto& t : timers_) {
        if (t.dueMs <= nowMs_) {
            due.push_back(t.handler);
            t.dueMs = std::max(t.dueMs + t.intervalMs, nowMs_);
        }
    }
    for (auto* handler : due) {
        bool still = std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
        if (still) {
            ++timerCalls_;
            handler->onTimer();
        }
    }
}

tresult HostApplication::queryInterface(const TUID iid, void** obj) {
    if (obj && offeredLoop_ && iidEqual(iid, Linux::IRunLoop::iid))
        return offeredLoop_->queryInterface(iid, obj);
    return answer<Vst::IHostApplication>(iid, obj);
}

tresult HostApplication::getName(String128 name) {
    if (!name)
        return kInvalidArgument;
    strings::toUtf16("tamberly-host", name, 128);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID cid, TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    FUnknown* made = nullptr;
    if (iidEqual(cid, Vst::IMessage::iid))
        made = new Message;
    else if (iidEqual(cid, Vst::IAttributeList::iid))
        made = new AttributeList;
    else
        return kNoInterface;
    tresult result = made->queryInterface(iid, obj);
    made->release(); // the query's reference is the caller's
    return result;
}

} // namespace tamberly::host
