/*
 * Fills the type-specific fields of a block with fixed test values. fillTypeFields hands the block
 * to one helper per group of types, and each helper finds the concrete type with dynamic_cast and
 * writes the fields in place. Types with the same fields share a function template. A block that
 * matches no cast in a helper leaves it unchanged, so the helpers need no type code and no
 * knowledge of each other.
 */
#include "model/tests/block_helpers.h"

namespace {

void fillIO(FncBlkDef* b) {
  // This cast stands apart from the chain below, so a block that is an IOFncBlkDef gets its
  // channel and can still match a branch for its own fields.
  if (auto* io = dynamic_cast<IOFncBlkDef*>(b)) io->channel = 11;
  // The first matching cast ends the chain. If one listed type derived from another, the derived
  // one would have to come first.
  if (auto* x = dynamic_cast<AIFncBlkDef*>(b)) {
    x->inputType = 5;
    x->inputTypeMask = 0x3F;
    x->inputLow = -10.5;
    x->inputHigh = 250.25;
    x->filter = parm("AV3", 2.5, true, true);
  } else if (auto* x = dynamic_cast<AOFncBlkDef*>(b)) {
    setFixedText(x->input, "FX1", 16);
    x->outputLow = 4;
    x->outputHigh = 20;
    x->outputType = 3;
  } else if (auto* x = dynamic_cast<DIFncBlkDef*>(b)) {
    x->normallyOpen = 1;
  } else if (auto* x = dynamic_cast<DOFncBlkDef*>(b)) {
    setFixedText(x->input, "DV2", 16);
  } else if (auto* x = dynamic_cast<CIFncBlkDef*>(b)) {
    x->unitsPerPulse = 0.5f;
    setFixedText(x->reset, "DI4", 16);
    x->resetEdge = 1;
  } else if (auto* x = dynamic_cast<FIFncBlkDef*>(b)) {
    x->unitsPerHz = 2.5f;
  } else if (auto* x = dynamic_cast<PIRFncBlkDef*>(b)) {
    x->movementThreshold = 7.5;
    x->nonMovementThreshold = 0.25;
  } else if (auto* x = dynamic_cast<DSPFncBlkDef*>(b)) {
    setFixedText(x->input, "AV9", 16);
  } else if (auto* x = dynamic_cast<LCDADMINFncBlkDef*>(b)) {
    x->unlock = parm("DV7", 1.0, false, true);
  } else if (auto* x = dynamic_cast<LCDBRIGHTNESSFncBlkDef*>(b)) {
    x->brightness = parm("AV1", 50.0, false, true);
    x->backlightMode = parm("AV2", 2.0, false, true);
  }
}

void fillValue(FncBlkDef* b) {
  if (auto* x = dynamic_cast<AVFncBlkDef*>(b)) {
    x->useInitial = true;
    x->initialValue = 12.5f;
  } else if (auto* x = dynamic_cast<DVFncBlkDef*>(b)) {
    x->useInitial = true;
    x->initialState = true;
  } else if (auto* x = dynamic_cast<RVFncBlkDef*>(b)) {
    // The remote end of a reading block goes through the same fillPoint as the target of a writing
    // block below, so both sides carry the same point.
    fillPoint(x->source);
    x->timeout = parm("AV8", 30.0, true, true);
    x->timeoutUnit = 1;
    x->defaultValue = parm("AV9", 4.0, true, true);
  } else if (auto* x = dynamic_cast<WRVFncBlkDef*>(b)) {
    fillPoint(x->target);
    x->input = parm("AV1", 1.0, false, true);
    x->scanOn = parm("DV1", 1.0, false, true);
    x->threshold = parm("AV2", 0.5, true, true);
    x->rate = parm("AV3", 60.0, true, true);
    x->rateUnit = 0;
  } else if (auto* x = dynamic_cast<SCANFncBlkDef*>(b)) {
    x->input = parm("DV1", 1.0, false, true);
    x->scanRate = parm("AV1", 3.0, true, true);
    x->scanPause = parm("AV2", 4.0, true, true);
  }
}

// T must have inputA, inputB and outputEdge. The inputs name different blocks, so exchanging them
// changes the filled block.
template <class T>
void fillTwoInputs(T* x) {
  x->inputA = parm("DV1", 1.0, false, true);
  x->inputB = parm("DV2", 1.0, false, true);
  x->outputEdge = 1;
}

// The selector is a bare block name in a 16-byte text, while the inputs are parameters with a
// constant as well. The output edge is left to the caller, because the template sets just what SEL
// and SELD are both given.
template <class T>
void fillSelector(T* x) {
  x->inputA = parm("AV1", 1.5, false, true);
  x->inputB = parm("AV2", 2.5, false, true);
  setFixedText(x->selector, "DV3", 16);
  x->selectorOption = 2;
}

// Serves both f(x) types. The expression combines a block name, a function call with two arguments
// and a constant.
template <class T>
void fillExpression(T* x) {
  x->setExpression("AI1 + max(AV2, 3)");
  x->nonVolatile = true;
}

void fillLogic(FncBlkDef* b) {
  // The AND and OR blocks need separate casts although they get the same values, since the
  // template works on the concrete type.
  if (auto* x = dynamic_cast<ANDFncBlkDef*>(b)) {
    fillTwoInputs(x);
  } else if (auto* x = dynamic_cast<ORFncBlkDef*>(b)) {
    fillTwoInputs(x);
  } else if (auto* x = dynamic_cast<SELFncBlkDef*>(b)) {
    fillSelector(x);
  } else if (auto* x = dynamic_cast<SELDFncBlkDef*>(b)) {
    fillSelector(x);
    x->outputEdge = 1;
  } else if (auto* x = dynamic_cast<LVDFncBlkDef*>(b)) {
    x->input = parm("AV1", 1.5, false, true);
    x->threshold = parm("AV2", 2.5, true, true);
    x->outputEdge = 1;
  } else if (auto* x = dynamic_cast<TSTFncBlkDef*>(b)) {
    // Names run from AV1 to AV5 and constants from 1.5 to 5.5 in the order of the fields, so a
    // value that lands in the wrong field can be traced to its origin. The action breaks the
    // series with DV6 and 0.
    x->input = parm("AV1", 1.5, false, true);
    x->setPoint = parm("AV2", 2.5, false, true);
    x->deadbandOn = parm("AV3", 3.5, true, true);
    x->deadbandOff = parm("AV4", 4.5, true, true);
    x->hysteresis = parm("AV5", 5.5, true, true);
    x->hysteresisUnit = 1;
    x->action = parm("DV6", 0.0, true, true);
    x->outputEdge = 1;
  }
}

void fillTiming(FncBlkDef* b) {
  if (auto* x = dynamic_cast<PULFncBlkDef*>(b)) {
    x->input = parm("DV1", 1.0, false, true);
    x->slope = 1;
    x->shape = 1;
    x->pulseWidth = parm("AV1", 2.5, true, true);
    x->pulseWidthUnit = 0;
  } else if (auto* x = dynamic_cast<DLYFncBlkDef*>(b)) {
    x->input = parm("DV1", 1.0, false, true);
    // The two delays differ in name, constant and unit, so mixing up on and off shows in each of
    // them.
    x->onDelay = parm("AV1", 2.5, true, true);
    x->onDelayUnit = 1;
    x->offDelay = parm("AV2", 3.5, true, true);
    x->offDelayUnit = 0;
    x->outputEdge = 1;
  } else if (auto* x = dynamic_cast<PWMFncBlkDef*>(b)) {
    x->input = parm("AV1", 1.0, false, true);
    x->cycleTime = parm("AV2", 2.5, true, true);
    x->cycleTimeUnit = 1;
    x->outputEdge = 1;
  } else if (auto* x = dynamic_cast<CTRFncBlkDef*>(b)) {
    // Both counter inputs are plain block names, so unlike the parameters of the other timing
    // blocks they carry no constant.
    setFixedText(x->countInput, "DI1", 16);
    x->countEdge = 1;
    setFixedText(x->resetInput, "DI2", 16);
    x->resetEdge = 1;
    x->nonVolatile = true;
  }
}

void fillPidFx(FncBlkDef* b) {
  if (auto* x = dynamic_cast<PIDFncBlkDef*>(b)) {
    double c = 1.5;
    // The ten parameters share the name AV1 and are told apart by their constants, from 1.5 for pv
    // up to 10.5 for enable. Changing the order of this list changes which field gets which
    // constant.
    for (BlkParm* p : {&x->pv, &x->setPoint, &x->proportional, &x->integral, &x->derivative,
                       &x->deadbandIncreasing, &x->deadbandDecreasing, &x->action, &x->rampRate, &x->enable}) {
      *p = parm("AV1", c, !p->dynamic, true);
      c += 1.0;
    }
    x->rampOption = 1;
    x->rampTime = 2.5f;
    x->rampTimeInMinutes = false;
  } else if (auto* x = dynamic_cast<FXFncBlkDef*>(b)) {
    fillExpression(x);
  } else if (auto* x = dynamic_cast<FXDFncBlkDef*>(b)) {
    fillExpression(x);
  }
}

void fillClock(FncBlkDef* b) {
  if (auto* x = dynamic_cast<CLKFncBlkDef*>(b)) {
    for (int i = 0; i < CLKFncBlkDef::kLines; ++i) {
      x->lines[i].days[i] = 1;
      x->lines[i].slots.setRange(i * 4, i * 4 + 3);
      x->lines[i].slots.anchor = i;
      x->lines[i].slots.end = i + 10;
    }
  } else if (auto* x = dynamic_cast<RTCFncBlkDef*>(b)) {
    x->item = 3;
  } else if (auto* x = dynamic_cast<SCHFncBlkDef*>(b)) {
    // Each day gets a different half hour: day 0 runs from 0 to 30, day 2 from 120 to 150.
    for (int d = 0; d < 7; ++d) {
      x->startMinutes[d] = 60 * d;
      x->endMinutes[d] = 60 * d + 30;
    }
  }
}

void fillMisc(FncBlkDef* b) {
  if (auto* x = dynamic_cast<TBLFncBlkDef*>(b)) {
    setFixedText(x->input, "AI1", 16);
    curvePointsParse(x->points, "0,1\r\n10,20\r\n");
    curvePointsText(x->points);
  } else if (auto* x = dynamic_cast<TXTFncBlkDef*>(b)) {
    x->input = parm("AV1", 1.0, false, true);
    tablePointsParse(x->labels, "0,Off\r\n1,On\r\n2,Auto\r\n");
    tablePointsText(x->labels);
    // The states are parsed from the text held by the labels, so the label steps have to come
    // first.
    stateListParse(x->units, x->labels.text);
  } else if (auto* x = dynamic_cast<SNPFncBlkDef*>(b)) {
    x->maxRecords = 5;
    CountedPtr<MutableNameList> list(newMutableNameList());
    // The names go in before the list is handed to the block, in the order AI1, AV22.
    list->Add("AI1");
    list->Add("AV22");
    x->points = list;
    setFixedText(x->trigger, "DI1", 16);
    x->triggerSlope = 1;
  } else if (auto* x = dynamic_cast<EMFncBlkDef*>(b)) {
    setFixedText(x->to, "ops@example.org", EMFncBlkDef::kAddressSize);
    setFixedText(x->title, "Alarm", EMFncBlkDef::kAddressSize);
    // Each size must be that of its own field: the message has a separate constant, while the
    // address and title share one.
    setFixedText(x->message, "The boiler is off.", EMFncBlkDef::kMessageSize);
    setFixedText(x->trigger, "DV1", 16);
    x->triggerEdge = 1;
  } else if (auto* x = dynamic_cast<WVFncBlkDef*>(b)) {
    x->item = 4;
    setFixedText(x->location, "CA,Toronto", kLocationSize);
    // The flag is set directly, so no lookup of the location takes place here.
    x->validated = true;
  } else if (auto* x = dynamic_cast<WFVFncBlkDef*>(b)) {
    x->item = 2;
    x->day = 1;
    setFixedText(x->location, "10115", kLocationSize);
    x->validated = true;
  } else if (auto* x = dynamic_cast<SYSFncBlkDef*>(b)) {
    x->item = 5;
  }
}

}  // namespace

// Callers can pass a block of any type. A null pointer is harmless, since each dynamic_cast then
// yields null and no branch runs. A new block type keeps its fields as they are until one of these
// helpers gets a branch for it.
void fillTypeFields(FncBlkDef* b) {
  fillIO(b);
  fillValue(b);
  fillLogic(b);
  fillTiming(b);
  fillPidFx(b);
  fillClock(b);
  fillMisc(b);
}
