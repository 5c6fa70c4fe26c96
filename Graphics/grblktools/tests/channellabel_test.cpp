#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Graphics/grblktools/label/channellabel.h"

namespace {

struct Case {
  int32_t code;
  const char* label;
};

// Plain channels, the short range above 100, and the module encodings of
// device types 19 (+1,000,012) and 20/22 (+100,011), with each rule's edges.
const Case kCases[] = {
    {0, "1"},          {99, "100"},       {100, "1"},         {105, "6"},         {112, "13"},
    {113, "3"},        {114, "AI1"},      {123, "AI10"},      {160, "42"},        {1000, ""},
    {1001, ""},        {1011, "1"},       {1060, "42"},       {1061, ""},         {100000, ""},
    {100001, ""},      {100011, "1"},     {100013, "3"},      {100014, "AI1"},    {100024, "AO1"},
    {100028, "K1"},    {100036, "K9"},    {100037, "29"},     {100047, "39"},     {100048, "30"},
    {100060, "42"},    {100061, ""},      {100100, ""},       {100101, "2"},       {100160, "42"},
    {101060, "42"},    {999999, ""},      {1000000, ""},      {1000017, ""},      {1000018, "AI1"},
    {1000025, "AI8"},  {1000026, "K3"},   {1000028, "K5"},    {1000029, "K1"},    {1000033, "K5"},
    {1000034, "AO1"},  {1000035, "gnd"},  {1000036, "AO2"},   {1000038, "AO4"},   {1000039, "36"},
    {1000042, "39"},   {1000043, "30"},   {1000055, "42"},    {1000056, ""},
};

TEST(ChannelLabel, EachRuleAndItsEdges) {
  for (const Case& k : kCases) EXPECT_EQ(channelLabel(k.code), k.label) << k.code;
}

// Codes come from project files: entries beyond either table are empty,
// never read past its end.
TEST(ChannelLabel, CodesBeyondBothTablesGiveNoLabel) {
  const int32_t beyond[] = {200, 1000 + 61, 150000, 1000100, INT32_MAX, 100000 + 100100 - 1};
  for (int32_t c : beyond) EXPECT_EQ(channelLabel(c), "") << c;
}

TEST(ChannelLabel, NegativeCodesGiveNoLabel) {
  for (int32_t c : {-1, -100, INT32_MIN}) EXPECT_EQ(channelLabel(c), "") << c;
}

TEST(ChannelLabel, TheModuleEncodingsOfTheCanvas) {
  EXPECT_EQ(channelLabel(6 + 1000012), "AI1");  // device type 19, channel 6
  EXPECT_EQ(channelLabel(3 + 100011), "AI1");   // device types 20 and 22, channel 3
  EXPECT_EQ(channelLabel(0 + 100011), "1");
}

}  // namespace
