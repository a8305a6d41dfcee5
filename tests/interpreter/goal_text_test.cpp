// The goal texts handed to the Prolog reader.

#include <gtest/gtest.h>

#include "interpreter/goal_text.h"

namespace {

using Args = std::vector<std::string>;

// An empty text still takes its place between the commas, so the second of three arguments can be
// blank, and an empty list keeps the brackets.
TEST(FactTextTest, JoinsTheArgumentTextsUnchanged) {
  EXPECT_EQ(prolog::fact_text("likes", {"mary", "wine"}), "likes(mary,wine)");
  EXPECT_EQ(prolog::fact_text("p", {"'A b'", "[1,2]"}), "p('A b',[1,2])");
  EXPECT_EQ(prolog::fact_text("p", {"a", "", "b"}), "p(a,,b)");
  EXPECT_EQ(prolog::fact_text("p", {}), "p()");
}

// The padding is the arity minus the number of texts. When that is zero or negative, nothing is
// added and no text is dropped: two texts with arity 0 still give p(a,b).
TEST(PatternTextTest, PadsWithAnonymousVariablesUpToTheArity) {
  const struct {
    Args args;
    int arity;
    const char* text;
  } cases[] = {
      {{}, 3, "p(_,_,_)"},
      {{"a"}, 3, "p(a,_,_)"},
      {{"a", "b"}, 3, "p(a,b,_)"},
      {{"a", "b", "c"}, 3, "p(a,b,c)"},
      {{"a", "b", "c", "d"}, 3, "p(a,b,c,d)"},
      {{}, 1, "p(_)"},
      {{}, 0, "p()"},
      {{"a", "b"}, 0, "p(a,b)"},
      {{}, -2, "p()"},
      {{"a"}, -1, "p(a)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prolog::pattern_text("p", c.args, c.arity), c.text) << "arity " << c.arity;
  }
}

TEST(TemplateTextTest, WritesOneDistinctVariablePerArgument) {
  EXPECT_EQ(prolog::template_text("p", 3), "p(A,B,C)");
  EXPECT_EQ(prolog::template_text("p", 0), "p()");
  EXPECT_EQ(prolog::template_text("p", -1), "p()");
  EXPECT_EQ(prolog::template_text("p", 26), "p(A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z)");
  // Index 25 is Z, the last single letter. From 26 on the name is V and the index, so V26 cannot
  // clash with the plain V at index 21.
  EXPECT_EQ(prolog::template_text("p", 28),
            "p(A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z,V26,V27)");
}

}  // namespace
