// The kernel's objects by id. Threads, event flags, mutexes and memory blocks take their ids
// from one counter, as on the handheld, so an id names one object of one kind: a call handed the
// id of another kind finds nothing and answers with its own unknown-id error.
//
// Ids count from 0 (a thread's start from 1: 0 names the caller in the thread calls) and are not
// taken again before the pool is empty. Every function here is called under the kernel lock.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "sys/firmware.h"

namespace standin::object_pool {

enum class Kind { Thread, EventFlag, Mutex, MemoryBlock };

// What each kind's record derives from; `Kind` names the kind in the record's type.
struct Object {
    virtual ~Object() = default;
};

SceUID add(Kind kind, std::unique_ptr<Object> object, SceUID lowest = 0);
Object* find(Kind kind, SceUID id);
void remove(SceUID id);
// Every object of a kind, in the order of their ids.
std::vector<std::pair<SceUID, Object*>> all(Kind kind);
void removeAll(Kind kind);

template <class Record>
SceUID add(std::unique_ptr<Record> record, SceUID lowest = 0) {
    return add(Record::PoolKind, std::move(record), lowest);
}

template <class Record>
Record* find(SceUID id) {
    return static_cast<Record*>(find(Record::PoolKind, id));
}

template <class Record>
std::vector<std::pair<SceUID, Record*>> all() {
    std::vector<std::pair<SceUID, Record*>> records;
    for (const auto& [id, object] : all(Record::PoolKind)) records.emplace_back(id, static_cast<Record*>(object));
    return records;
}

}  // namespace standin::object_pool
