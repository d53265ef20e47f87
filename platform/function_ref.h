// A typed reference to something callable, for a callback that is called
// while the caller's call lasts: a pointer to the callable and one to a
// function that calls it, so no allocation, no copy of the callable and no
// virtual call. It must not outlive what it refers to.
#pragma once

#include <type_traits>
#include <utility>

template <typename Signature>
struct FunctionRef;

template <typename Result, typename... Arguments>
struct FunctionRef<Result(Arguments...)> {
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
  FunctionRef(Callable&& callable)  // NOLINT: converts implicitly, as a callback parameter
      : Object(const_cast<void*>(static_cast<const void*>(&callable))),
        Call([](void* object, Arguments... arguments) -> Result {
          return (*static_cast<std::remove_reference_t<Callable>*>(object))(std::forward<Arguments>(arguments)...);
        }) {}

  Result operator()(Arguments... arguments) const { return Call(Object, std::forward<Arguments>(arguments)...); }

 private:
  void* Object;
  Result (*Call)(void*, Arguments...);
};
