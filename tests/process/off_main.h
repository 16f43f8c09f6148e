#pragma once

#include <future>
#include <utility>

namespace tc::test {

// Runs fn on a thread of its own and waits for its answer: the blocking runner refuses the main thread.
template <class F> auto offMain(F&& fn) { return std::async(std::launch::async, std::forward<F>(fn)).get(); }

}  // namespace tc::test
