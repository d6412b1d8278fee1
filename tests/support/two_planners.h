// Two planners run at once (each a `q6aft kapa simulate --json`), and every
// order they say they answered, with repeats: each request answered once
// means as many orders as requests, none twice.
#pragma once

#include "../cli/run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <thread>

inline std::multiset<std::string> answeredByTwoPlanners(const std::function<ToolResult()>& first,
                                                        const std::function<ToolResult()>& second) {
  ToolResult a, b;
  std::thread one([&] { a = first(); });
  std::thread two([&] { b = second(); });
  one.join();
  two.join();
  std::multiset<std::string> orders;
  for (const auto* r : {&a, &b}) {
    EXPECT_EQ(r->exitCode, 0) << r->err;
    if (r->exitCode != 0) continue;
    const nlohmann::json answered = nlohmann::json::parse(r->out)["answered"];
    for (const auto& e : answered) orders.insert(e["auftragsnr"].get<std::string>());
  }
  return orders;
}

// Every one of `count` requests answered exactly once.
inline void expectEachOnce(const std::multiset<std::string>& orders, size_t count) {
  EXPECT_EQ(orders.size(), count);
  EXPECT_EQ(std::set<std::string>(orders.begin(), orders.end()).size(), count);
}
