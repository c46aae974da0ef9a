/*
 * Keeps one process-wide, mutex-guarded set of the addresses of live InternetHandle objects: the
 * constructor adds this, the destructor removes it, and Find turns a HINTERNET back into an object
 * only while its address is still in the set.
 */
#include "InternetHandle.h"

#include <mutex>
#include <unordered_set>

namespace {

struct HandleRegistry {
    std::mutex mutex;
    std::unordered_set<const void*> live;
};

HandleRegistry& Registry()
{
    static HandleRegistry r;
    return r;
}

} // namespace

InternetHandle::InternetHandle()
{
    HandleRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.insert(static_cast<const void*>(this)); // may throw; callers catch
}

InternetHandle::~InternetHandle()
{
    HandleRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.erase(static_cast<const void*>(this));
}

InternetHandle* InternetHandle::Find(HINTERNET h) noexcept
{
    if (h == nullptr)
        return nullptr;
    HandleRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The set is consulted before the cast, so Find itself never touches memory behind a value
    // that was closed or never handed out.
    if (r.live.count(h) == 0)
        return nullptr;
    return static_cast<InternetHandle*>(h);
}
