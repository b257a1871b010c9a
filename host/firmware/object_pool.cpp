/*
 * Keeps every kernel object's record in one map ordered by id, which owns it: a pointer from a
 * lookup or listing is good only until its entry is erased. One counter serves all kinds, and it
 * starts over only when a removal leaves the map empty.
 */
#include "firmware/object_pool.h"

#include <algorithm>
#include <map>

namespace standin::object_pool {
namespace {

struct Entry {
    Kind kind;
    std::unique_ptr<Object> object;
};

// Guarded by the kernel lock.
struct Pool {
    std::map<SceUID, Entry> objects;
    SceUID nextId = 0;
};

Pool& pool() {
    static Pool state;
    return state;
}

void forgetIdsWhenEmpty() {
    if (pool().objects.empty()) pool().nextId = 0;
}

}  // namespace

SceUID add(Kind kind, std::unique_ptr<Object> object, SceUID lowest) {
    Pool& p = pool();
    // With `lowest` 1 an empty pool gives id 1 and the counter moves to 2, so a following add with
    // `lowest` 0 gives 2.
    const SceUID id = std::max(p.nextId, lowest);
    p.nextId = id + 1;
    p.objects.emplace(id, Entry{kind, std::move(object)});
    return id;
}

Object* find(Kind kind, SceUID id) {
    const auto found = pool().objects.find(id);
    if (found == pool().objects.end() || found->second.kind != kind) return nullptr;
    return found->second.object.get();
}

void remove(SceUID id) {
    pool().objects.erase(id);
    forgetIdsWhenEmpty();
}

std::vector<std::pair<SceUID, Object*>> all(Kind kind) {
    std::vector<std::pair<SceUID, Object*>> objects;
    for (const auto& [id, entry] : pool().objects)
        if (entry.kind == kind) objects.emplace_back(id, entry.object.get());
    return objects;
}

void removeAll(Kind kind) {
    std::erase_if(pool().objects, [kind](const auto& item) { return item.second.kind == kind; });
    forgetIdsWhenEmpty();
}

}  // namespace standin::object_pool
