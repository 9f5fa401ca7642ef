// The module's own objects made on first use (function-local statics), and the effects open.
// A host may exit with an effect still open (without effClose): the process's exit then runs
// the module's static destructors while the effect's threads, and the host's audio thread,
// still run and use those objects. An object kept in a ModuleStatic is left as it is when an
// effect is open at that moment (the process is ending: its memory stays where it is, still
// referenced); unloading the module after every effect closed destroys it as any static.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace platform {

// An effect of the module, open from this object's construction to its destruction: the
// effect holds one before anything else of its own and gives it up after its threads are
// joined. [any thread]
class OpenEffect {
  public:
    OpenEffect();
    ~OpenEffect();
    OpenEffect(const OpenEffect&) = delete;
    OpenEffect& operator=(const OpenEffect&) = delete;
};

// true while an effect of the module is open. [any thread]
bool any_effect_open();

// A T made by the constructor and destroyed by the destructor unless an effect is open then.
// Declare it as a function-local static and hand out get(). [any thread]
template <class T> class ModuleStatic {
  public:
    template <class... Args> explicit ModuleStatic(Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    }
    ~ModuleStatic() {
        if (!any_effect_open()) get().~T();
    }
    ModuleStatic(const ModuleStatic&) = delete;
    ModuleStatic& operator=(const ModuleStatic&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

  private:
    alignas(T) std::byte storage_[sizeof(T)];
};

} // namespace platform
