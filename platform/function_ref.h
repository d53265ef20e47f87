// A typed reference to something callable, for a callback that is called
// while the caller's call lasts: a pointer to the callable (or the function
// itself) and one to a function that calls it, so no allocation, no copy of
// the callable and no virtual call. It must not outlive what it refers to.
#pragma once

#include <type_traits>
#include <utility>

template <typename Signature>
struct FunctionRef;

template <typename Result, typename... Arguments>
struct FunctionRef<Result(Arguments...)> {
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
  FunctionRef(Callable&& callable) {  // NOLINT: converts implicitly, as a callback parameter
    using Decayed = std::decay_t<Callable>;
    if constexpr (std::is_pointer_v<Decayed> && std::is_function_v<std::remove_pointer_t<Decayed>>) {
      // A function: its address is kept, as a function's address may not
      // go through an object pointer.
      Target.Function = reinterpret_cast<void (*)()>(static_cast<Decayed>(callable));
      Call = [](Referred target, Arguments... arguments) -> Result {
        return reinterpret_cast<Decayed>(target.Function)(std::forward<Arguments>(arguments)...);
      };
    } else {
      Target.Object = const_cast<void*>(static_cast<const void*>(std::addressof(callable)));
      Call = [](Referred target, Arguments... arguments) -> Result {
        return (*static_cast<std::remove_reference_t<Callable>*>(target.Object))(
            std::forward<Arguments>(arguments)...);
      };
    }
  }

  Result operator()(Arguments... arguments) const { return Call(Target, std::forward<Arguments>(arguments)...); }

 private:
  union Referred {
    void* Object;
    void (*Function)();
  };
  Referred Target;
  Result (*Call)(Referred, Arguments...);
};
