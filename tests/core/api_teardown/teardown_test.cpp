// Destructors run where an allocation failure could only end the process
// (a std::bad_alloc meeting noexcept calls std::terminate): tearing down the
// object model's nested values and a channel's queue must take no memory at
// all. This binary replaces the global allocation functions so that a test
// can make every allocation fail while a value dies.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "api/channel.h"
#include "model/objects.h"
#include "parser/ps_token.h"
#include "failing_new.h"


namespace {

using vantrel::model::Array;
using vantrel::model::Dict;
using vantrel::model::PDFObject;
using vantrel::model::PDFStream;
using vantrel::parser::PSToken;

// Builds `shape` under `root`: a chain of arrays, of dictionaries, of
// streams' attribute dictionaries, fans of fans, or a chain whose every
// third level opens a fan; every container also holds a leaf, so that each
// has several children to walk past.
void fill(PDFObject& root, const std::string& shape) {
  if (shape == "wide") {
    Array outer;
    for (int i = 0; i < 100; ++i) {
      Array mid;
      for (int k = 0; k < 100; ++k) mid.push_back(PDFObject(Array{PDFObject(k), PDFObject::name("x")}));
      outer.push_back(PDFObject(std::move(mid)));
    }
    root = PDFObject(std::move(outer));
    return;
  }
  PDFObject* c = &root;
  for (int i = 0; i < 20000; ++i) {
    const int kind = shape == "arrays" ? 0 : shape == "dicts" ? 1 : shape == "streams" ? 2 : i % 3;
    PDFObject next;
    if (kind == 0) {
      Array a{PDFObject(i), PDFObject(Array{}), PDFObject::string("s")};
      if (shape == "mixed")
        for (int k = 0; k < 10; ++k) a.push_back(PDFObject(Array{PDFObject(k)}));
      next = PDFObject(std::move(a));
    } else if (kind == 1) {
      Dict d;
      for (int k = 0; k < 20; ++k) d.try_emplace("K" + std::to_string(k), PDFObject(k));  // indexed past 16
      d.try_emplace("Next", PDFObject());
      next = PDFObject(std::move(d));
    } else {
      next = PDFObject(PDFStream(Dict{{"Length", PDFObject(3)}, {"Next", PDFObject()}}, std::string("abc")));
    }
    *c = std::move(next);
    if (auto* a = std::get_if<Array>(&c->value())) {
      c = &(*a)[1];
    } else if (c->is_dict()) {
      c = &c->as_dict()["Next"];
    } else {
      c = &c->as_stream().attrs["Next"];
    }
  }
}

TEST(Teardown, NestedObjectsDieWithoutAllocating) {
  for (const char* shape : {"arrays", "dicts", "streams", "wide", "mixed"}) {
    SCOPED_TRACE(shape);
    const std::size_t before = g_live;
    {
      PDFObject root;
      fill(root, shape);
      g_fail = true;
    }
    g_fail = false;
    EXPECT_EQ(g_live, before);
  }
}

TEST(Teardown, NestedTokensDieWithoutAllocating) {
  const std::size_t before = g_live;
  {
    PSToken root(PSToken::Array{});
    PSToken* c = &root;
    for (int i = 0; i < 20000; ++i) {
      if (i % 2 == 0) {
        PSToken::Array a;
        a.emplace_back(std::int64_t{i});
        a.emplace_back(PSToken::Dict{});
        for (int k = 0; i % 6 == 0 && k < 5; ++k) a.emplace_back(PSToken::Array{PSToken(std::int64_t{k})});
        *c = PSToken(std::move(a));
        c = &(*c->if_array())[1];
      } else {
        PSToken::Dict d;
        d.try_emplace("A", PSToken(std::int64_t{i}));
        d.try_emplace("Next", PSToken());
        *c = PSToken(std::move(d));
        c = &(*c->if_dict())["Next"];
      }
    }
    g_fail = true;
  }
  g_fail = false;
  EXPECT_EQ(g_live, before);
}

TEST(Teardown, ClosingAChannelWithValuesQueuedAllocatesNothing) {
  const std::size_t before = g_live;
  {
    auto [tx, rx] = vantrel::api::make_channel<std::vector<std::string>>(1000);
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(tx.send(std::vector<std::string>(3, std::string(100, 'x'))));
    ASSERT_TRUE(tx.send_last(std::vector<std::string>(1, "last")));
    g_fail = true;
    rx.close();
    // Sending fails once the receiver is gone, without taking memory.
    EXPECT_FALSE(tx.send_last(std::vector<std::string>()));
  }
  g_fail = false;
  EXPECT_EQ(g_live, before);
}

TEST(Teardown, ALastValueNeedsNoRoomAndComesAfterTheQueue) {
  auto [tx, rx] = vantrel::api::make_channel<std::string>(1);
  ASSERT_TRUE(tx.send("a"));
  // The channel is full, and memory is gone: the last word still gets through.
  g_fail = true;
  const bool sent = tx.send_last(std::string());
  g_fail = false;
  ASSERT_TRUE(sent);
  EXPECT_FALSE(tx.send_last("again"));  // one only
  tx.reset();
  std::optional<std::string> out;
  EXPECT_EQ(rx.try_recv(out), vantrel::api::Receiver<std::string>::Poll::Value);
  EXPECT_EQ(*out, "a");
  EXPECT_EQ(rx.recv(), std::optional<std::string>(""));
  EXPECT_EQ(rx.recv(), std::nullopt);
}

}  // namespace
