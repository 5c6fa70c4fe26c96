// Opens arbitrary bytes as a history blob and reads every position, directly
// and through each view; the blob written from a view must read back with
// the view's shape. The history is also merged into a builder as a chart's
// manager does, and read back as each point's chart series.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Hist/histblob.h"
#include "Hist/histdatabuilder.h"
#include "Hist/histdataram.h"
#include "Hist/histviews.h"
#include "Hist/parmhistdatamgr.h"

namespace {

float touchAll(const HistData& h) {
  float sum = 0;
  const int32_t points = h.GetPointCount();
  for (int32_t p = -1; p <= points; ++p) {
    if (const char* name = h.GetPointNames().Get(p)) sum += static_cast<float>(name[0]);
  }
  const int32_t segments = h.GetSegmentCount();
  for (int32_t s = -1; s <= segments; ++s) {
    h.GetSegmentTimeSpan(s);
    sum += static_cast<float>(h.GetSegmentInterval(s) & 1);
    const int32_t records = h.GetRecordCount(s);
    for (int32_t r = -1; r <= records; ++r) {
      sum += static_cast<float>(h.GetRecordTime(s, r) & 1);
      for (int32_t p = -1; p <= points; ++p) sum += h.GetValue(s, r, p).average;
    }
  }
  char text[1024];
  h.Dump(text, sizeof text);
  h.FindExactTime(h.GetTimeSpan().start);
  h.FindExactTime(h.RecordTimeAt(h.LastPosition()));
  return sum;
}

// Reads the view, then its blob, which must hold the same segments and records.
void checkView(const HistData& view) {
  touchAll(view);
  CountedPtr<Blob> blob(writeHistDataBlob(view));
  if (!blob) return;
  CountedPtr<HistData> back(openHistDataBlob(blob));
  touchAll(*back);
  if (view.IsEmpty()) return;
  if (back->GetSegmentCount() != view.GetSegmentCount() || back->GetTotalRecordCount() != view.GetTotalRecordCount())
    __builtin_trap();
}

// The blob's records in a store, so that the level view has levels to read.
CountedPtr<HistFile> storeOf(const HistData& h) {
  CountedPtr<HistFile> store(createHistDataRAM(*h.GetDeviceKey(), h.GetPointNames()));
  const int32_t points = h.GetPointCount();
  std::vector<HistPointValue> values(static_cast<size_t>(points));
  for (int32_t s = 0; s < h.GetSegmentCount(); ++s) {
    for (int32_t r = 0; r < h.GetRecordCount(s); ++r) {
      for (int32_t p = 0; p < points; ++p) values[static_cast<size_t>(p)] = h.GetValue(s, r, p);
      store->AddRecord(h.GetRecordTime(s, r), values.data());
    }
    store->CloseSegment();
  }
  return store;
}

float touchSeries(const ParmHistData& series) {
  float sum = 0;
  for (int32_t s = 0; s < series.GetSegmentCount(); ++s)
    for (int32_t i = 0; i < series.GetSampleCount(s); ++i) sum += series.GetSample(s, i)->average;
  return sum;
}

// The history merged into a builder, then a later piece of itself (which
// continues it or is refused), trimmed at t; each point read as a series.
void checkBuilder(const CountedPtr<HistData>& h, HistTime middle) {
  std::unique_ptr<HistDataBuilder> builder(createHistDataBuilder());
  const char* error = "";
  if (!builder->Append(h, error) && builder->GetSegmentCount() != 0) __builtin_trap();
  const HistTimeSpan span = h->GetTimeSpan();
  CountedPtr<HistData> later(createHistDataTime(h.get(), HistTimeSpan{middle, span.end}));
  const bool appended = builder->Append(later, error);
  touchAll(*builder);
  builder->TrimBefore(middle);
  touchAll(*builder);
  if (!appended && builder->GetSegmentCount() > h->GetSegmentCount()) __builtin_trap();
  for (int32_t p = 0; p < builder->GetPointCount(); ++p) {
    for (int32_t step : {0, 1, 60}) {
      std::unique_ptr<ParmHistData> series(
          parmSeriesOf(builder.get(), builder->GetPointNames().Get(p), HistTimeSpan{span.start, span.end}, step));
      touchSeries(*series);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  BlobRef bytes(data, static_cast<int32_t>(size));
  CountedPtr<HistData> h(openHistDataBlob(&bytes));
  touchAll(*h);

  const int32_t points = h->GetPointCount();
  std::vector<int32_t> reversed;
  for (int32_t p = points - 1; p >= 0; --p) reversed.push_back(p);
  CountedPtr<HistData> subset(createHistDataPoints(h.get(), reversed));
  checkView(*subset);

  const HistTimeSpan span = h->GetTimeSpan();
  // Stored times may be anything: halve the distance without overflowing.
  const auto middle = static_cast<HistTime>(static_cast<uint64_t>(span.start) +
                                            (static_cast<uint64_t>(span.end) - static_cast<uint64_t>(span.start)) / 2);
  for (const HistTimeSpan& window : {span, HistTimeSpan{span.start, middle}, HistTimeSpan{middle, span.end},
                                     HistTimeSpan{middle, middle}}) {
    CountedPtr<HistData> time(createHistDataTime(h.get(), window));
    checkView(*time);
  }
  for (int32_t dt : {0, 1, 7, 60, 3600}) {
    CountedPtr<HistData> step(createHistDataDT(h.get(), dt));
    checkView(*step);
  }

  checkBuilder(h, middle);

  CountedPtr<HistFile> store(storeOf(*h));
  touchAll(*store);
  for (int32_t dt : {1, 100, 100000}) {
    CountedPtr<HistData> level(createHistDataLevel(store.get(), dt));
    checkView(*level);
  }
  return 0;
}
