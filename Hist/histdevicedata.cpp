/*
 * Brings one device's cached history to a chart's window, either by a full fetch into a new
 * builder or by fetching just what follows the last held record. A read decides from a snapshot
 * taken under the lock, fetches with the lock released, then locks again to store the result. A
 * generation count, raised by each selection, tells that last step whether the names it fetched
 * for are still current.
 */
#include "Hist/histdevicedata.h"

#include <algorithm>

#include "qvtoolslib/timeutil.h"

HistDeviceData::HistDeviceData(HistDataSource* source, const HistDeviceKey& key, std::mutex& lock)
    : MsgBase("HistDeviceData", -1), source_(source), key_(key), lock_(lock) {
  key_.Text(keyText_, sizeof keyText_);
}

void HistDeviceData::SetPointNames(const CountedPtr<NameList>& names) {
  names_ = names;
  ++generation_;
  fullReadNeeded_ = true;
}

HistTime HistDeviceData::HeldEnd() const {
  return builder_.isSet() ? builder_->RecordTimeAt(builder_->LastPosition()) : HistNoTime;
}

HistDeviceData::Held HistDeviceData::snapshot(HistTime start, int32_t dt) {
  std::lock_guard<std::mutex> hold(lock_);
  Held held;
  // The counted reference keeps these names alive during the unlocked fetch, even if SetPointNames
  // replaces names_ meanwhile.
  held.names = names_;
  held.generation = generation_;
  held.step = step_;
  held.last = HeldEnd();
  // A builder alone is not enough: a full read whose append is refused leaves an empty one behind,
  // with no last record to extend from.
  held.extend = builder_.isSet() && builder_->GetTotalRecordCount() > 0 && !fullReadNeeded_ && dt == step_ &&
                span_.start <= start && start <= span_.end;
  return held;
}

bool HistDeviceData::Read(HistTime start, HistTime end, int32_t dt, const char*& error) {
  const Held held = snapshot(start, dt);
  if (held.names.isEmpty() || held.names->Count() == 0) return true;
  return held.extend ? Extend(held, start, end, error) : FullRead(held, start, end, dt, error);
}

CountedPtr<HistData> HistDeviceData::fetch(const Held& held, HistTime from, HistTime to, int32_t dt,
                                           const char*& error) {
  return CountedPtr<HistData>(source_->Fetch(key_, from, to, dt, *held.names, error));
}

bool HistDeviceData::FullRead(const Held& held, HistTime start, HistTime end, int32_t dt, const char*& error) {
  CountedPtr<HistData> piece = fetch(held, start, end, dt, error);
  if (piece.isEmpty()) return false;
  CountedPtr<HistDataBuilder> fresh(createHistDataBuilder());
  std::lock_guard<std::mutex> hold(lock_);
  if (held.generation != generation_) return true;  // selected anew meanwhile: the next trigger reads again
  builder_ = fresh;
  if (!builder_->Append(piece, error)) return false;
  fullReadNeeded_ = false;
  step_ = dt;
  // The span starts at the requested time, not at the first record: if 10:00 was asked for and
  // records begin at 10:05, a window from 10:01 can still be extended.
  span_ = HistTimeSpan{start, HeldEnd()};
  return true;
}

bool HistDeviceData::Extend(const Held& held, HistTime start, HistTime end, const char*& error) {
  char lastText[kFileTimeLocalSize];
  char endText[kFileTimeLocalSize];
  Log(kLogMsg, "Extending DevHist(%s) %s->%s dt=%d", keyText_,
      formatFileTimeLocal(static_cast<uint64_t>(held.last), lastText, sizeof lastText),
      formatFileTimeLocal(static_cast<uint64_t>(end), endText, sizeof endText), held.step);
  CountedPtr<HistData> piece = fetch(held, held.last, end, held.step, error);
  if (piece.isEmpty()) return false;
  std::lock_guard<std::mutex> hold(lock_);
  // The piece is dropped without an error; SetPointNames has set fullReadNeeded_, so the next read
  // replaces the builder.
  if (held.generation != generation_) return true;
  if (!builder_->Append(piece, error)) return false;
  span_ = HistTimeSpan{std::min(builder_->GetTimeSpan().start, start), HeldEnd()};
  // Keep half a window, at least a minute, before the window's start.
  int32_t keep = histRoundInterval(histSeconds(start, end) / 2);
  if (keep <= 59) keep = 60;
  builder_->TrimBefore(histAddSeconds(start, -static_cast<double>(keep)));
  return true;
}
