/*
 * Draws the block glyphs of one scale into an off-screen atlas and copies them from there to the
 * caller's context. getBlkTools keeps one drawer and hands it out again while the unit stays the
 * same; otherwise it builds a new one. The constructor derives the pixel sizes, makes fonts and
 * pens, then the atlas, measures letters and only then builds the glyphs, since these read the
 * earlier results. DrawBlk copies a cell and adds the marker, and DrawBlkText leaves the text to
 * the glyph; neither draws anything for an index without a glyph.
 */
#include <algorithm>
#include <string>

#include "Graphics/drawtools.h"
#include "Graphics/grblktools/blk.h"
#include "Graphics/grblktools/blk_logic.h"
#include "Graphics/grblktools/grblktools_impl.h"
#include "qvtoolslib/textutil.h"

namespace {

constexpr int kBaseHeightUnits = 6400, kTileUnits = 4800, kMarkerFontUnits = 1300;
constexpr int kArialFrom = 8;

// The drawer's own block-type flags (physical input 1, output 2, digital 4,
// analog 8, settable 16, text 32, remote read 64), by block type id.
// Differs from the model's table: EM is digital here, RAV and RDV are not
// settable.
constexpr unsigned kIn = 1, kOut = 2, kDig = 4, kAna = 8, kSet = 16, kTxt = 32, kRem = 64;
// The type id indexes the table directly, so the entries stay in id order. drawMarker reads kDig
// for the colour and kIn and kOut for the wording.
constexpr unsigned glyphTypeFlags[41] = {
    0,                    // 0 NULL
    kIn | kAna,           // 1 AI
    kOut | kAna,          // 2 AO
    kIn | kDig,           // 3 DI
    kOut | kDig,          // 4 DO
    kAna | kSet,          // 5 AV
    kDig | kSet,          // 6 DV
    kAna | kSet,          // 7 FX
    kAna,                 // 8 PID
    kDig,                 // 9 PWM
    kDig,                 // 10 LVD
    kDig,                 // 11 PUL
    kAna | kSet,          // 12 CTR
    kAna,                 // 13 SYS
    kAna | kRem,          // 14 RAV
    kDig | kRem,          // 15 RDV
    kIn | kAna,           // 16 PIR
    kAna,                 // 17 SEL
    kDig,                 // 18 SELD
    kDig,                 // 19 TST
    kDig,                 // 20 AND
    kDig,                 // 21 OR
    kDig,                 // 22 DLY
    kAna,                 // 23 TBL
    kOut | kAna,          // 24 DSP
    kDig,                 // 25 CLK
    kAna,                 // 26 SNP
    kAna,                 // 27 WV
    kAna,                 // 28 WFV
    kAna | kSet | kTxt,   // 29 TXT
    kDig,                 // 30 SCAN
    kDig | kSet,          // 31 FXD
    kAna,                 // 32 RTC
    kDig,                 // 33 SCH
    kIn | kAna,           // 34 CI
    kIn | kAna,           // 35 FI
    kAna,                 // 36 WAV
    kDig,                 // 37 WDV
    kDig,                 // 38 EM
    kOut | kDig,          // 39 LCDADMIN
    kOut | kAna,          // 40 LCDBRIGHTNESS
};

// Glyph indexes above the table draw their markers as analog logic blocks.
unsigned flagsOf(int type) { return type >= 0 && type <= 40 ? glyphTypeFlags[type] : 0u; }

// The order the atlas is drawn in: separators and DI/DO copy parts of AI
// and AO, inputs and outputs copy corners of the sunken tile.
constexpr int kBuildOrder[] = {41, 48, 49, 2,  4,  47, 1,  3,  46, 5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30,
                               31, 32, 26, 33, 34, 35, 36, 37, 38, 39, 40};

// Heights of 7 and less get "Small Fonts"; from 8 the requested face is used.
const char* faceFor(int height, const char* large) { return height >= kArialFrom ? large : "Small Fonts"; }

// A drawer replaced here lives on while a caller still holds its counted pointer.
struct Cache {
  CountedPtr<GrBlkTools> tools;
  int unit = 0;
};
Cache g_blkToolsCache;

}  // namespace

GrBlkToolsImpl::GrBlkToolsImpl(SizedDrawingTools* tools) {
  unit_ = tools->GetUnit();
  s_ = tools->ToPixelsX(kBaseHeightUnits);
  p_ = tools->ToPixelsX(kTileUnits);
  // The maxima keep at least one pixel at tiny scales. s_ = 64 gives lineW_ = 3 and half_ = 2,
  // half the line rounded up.
  lineW_ = std::max(s_ / 18, 1);
  half_ = (lineW_ + 1) / 2;
  makeFonts(tools);
  pens_[0].reset(gdiCreatePen(kPenSolid, std::max(s_ / 19, 1), g_stdPalette[5].toColorRef()));
  pens_[1].reset(gdiCreatePen(kPenSolid, std::max(s_ / 19, 1), g_stdPalette[8].toColorRef()));
  pens_[2].reset(gdiCreatePen(kPenSolid, 1, g_stdPalette[11].toColorRef()));
  GdiDC* like = tools->GetMemDC();
  atlasDC_.reset(GdiDC::createMemoryDC(like));
  // One column of kGlyphCount square cells. The bitmap is made from the drawing context, because a
  // new memory context holds a monochrome bitmap and one compatible with it would be monochrome
  // too.
  atlas_.reset(gdiCreateCompatibleBitmap(like, std::max(s_, 1), std::max(s_ * kGlyphCount, 1)));
  atlasDC_.get()->Select(atlas_.get());
  measure();
  arrows_.reset(createArrowGraphics(static_cast<int>(s_ / 5 * 0.9)));
  buildGlyphs();
}

// The context goes before the bitmap, since GDI does not delete a bitmap that is still selected
// into one.
GrBlkToolsImpl::~GrBlkToolsImpl() {
  arrows_.reset();
  for (CountedPtr<Blk>& g : glyphs_) g.release();
  atlasDC_.reset();
  atlas_.reset();
}

void GrBlkToolsImpl::makeFonts(SizedDrawingTools* tools) {
  // The sizes follow the cell: s_ = 64 gives a = 16, small = 10 and display = 12.
  const int a = std::max(s_ / 4, 4);
  const int small = std::max(s_ / 6, 2), display = std::max(s_ / 5, 2);
  auto set = [&](BlkFont f, GdiFont* font) { fonts_[static_cast<size_t>(f)].reset(font); };
  set(BlkFont::Marker, createFont(faceFor(a, "Arial"), tools->ToPixelsX(kMarkerFontUnits), true, false, 0));
  set(BlkFont::Name, createFont(faceFor(a, "Arial"), a, true, false, 0));
  set(BlkFont::Clock, createFont("Times New Roman", std::max(static_cast<int>(s_ / 3.5), 4), true, false, 0));
  set(BlkFont::Small, createFont(faceFor(small, "Arial"), small, false, false, 0));
  set(BlkFont::Display, createFont(faceFor(display, "Arial Black"), display, true, false, 0));
  set(BlkFont::Label, createFont(faceFor(a, "Arial"), a, false, false, 0));
  set(BlkFont::Formula, createFont("Times New Roman", s_ * 7 / 16, true, true, 0));
  trace(__FILE__, __LINE__, "BlkGraphics Font Sz=%d / %d \n", a, a);
}

void GrBlkToolsImpl::measure() {
  GdiDC* dc = atlasDC_.get();
  dc->Select(Font(BlkFont::Name));
  dc->SetTextAlign(kTaLeft | kTaTop);
  GdiPoint name = dc->TextExtent("ABCD");
  // The average over four capitals: 40 pixels for the text give 10 for one letter. labelW_ divides
  // by 2 instead and so holds room for two letters.
  nameW_ = name.x / 4;
  nameH_ = name.y;
  dc->Select(Font(BlkFont::Label));
  dc->SetTextAlign(kTaLeft | kTaTop);
  labelW_ = dc->TextExtent("ABCD").x / 2;
}

void GrBlkToolsImpl::buildGlyphs() {
  // Every slot first gets a plain glyph with its own cell; index 3 at s_ = 64 covers rows 192 to
  // 256. Indexes that neither maker knows keep it.
  for (int i = 0; i < kGlyphCount; ++i) glyphs_[static_cast<size_t>(i)].reset(new Blk(this, {0, i * s_, s_, (i + 1) * s_}));
  for (int i : kBuildOrder) {
    const Blk& plain = *glyphs_[static_cast<size_t>(i)];
    Blk* g = makeIoGlyph(i, plain, this);
    if (!g) g = makeLogicGlyph(i, plain, this);
    // plain refers to the glyph in this slot, so it must not be read after this reset.
    if (g) glyphs_[static_cast<size_t>(i)].reset(g);
  }
}

const Blk* GrBlkToolsImpl::Glyph(int type) const {
  return type >= 0 && type < kGlyphCount ? glyphs_[static_cast<size_t>(type)].get() : nullptr;
}

int GrBlkToolsImpl::GetBlkWidth(int type) {
  const Blk* g = Glyph(type);
  return g ? g->Atlas().width() : 0;
}

int GrBlkToolsImpl::GetBlkHeight(int type) {
  const Blk* g = Glyph(type);
  return g ? g->Atlas().height() : 0;
}

void GrBlkToolsImpl::DrawBlk(GdiDC* hdc, int x, int y, int type, int mode) {
  const Blk* g = Glyph(type);
  if (!hdc || !g) return;
  const GdiRect r = g->Atlas();
  gdiBitBlt(hdc, x, y, r.width(), r.height(), atlasDC_.get(), r.left, r.top, kRopSrcCopy);
  if (mode < kMarkUpperRight || mode > kMarkManual) return;
  // The caller's selections come back afterwards: its context must not keep
  // a font of a drawer that a change of scale may delete.
  DCStateGuard keep(hdc);
  drawMarker(hdc, x, y, type, mode, r.width(), r.height());
}

void GrBlkToolsImpl::drawMarker(GdiDC* hdc, int x, int y, int type, int mode, int w, int h) {
  // For a cell of 64 with lineW_ = 3, m is 5, hw is 27 and barH is 20. The upper right mark then
  // covers x + 32 to x + 59 and y + 5 to y + 25; the automatic and manual marks sit in the lower
  // right corner, from y + 39 to y + 59.
  const int m = std::max(lineW_ + 1, w / 32 + lineW_);
  const int hw = w / 2 - m;
  const int barH = static_cast<int>(h * 0.4) - m;
  GdiRect mark;
  if (mode == kMarkUpperRight) mark = {x + m + hw, y + m, x + m + 2 * hw, y + m + barH};
  else if (mode == kMarkUpperLeft) mark = {x + m, y + m, x + m + hw, y + m + barH};
  else mark = {x + w - m - hw, y + w - m - barH, x + w - m, y + w - m};
  const unsigned flags = flagsOf(type);
  // Digital types get palette 8 and all others, those without flags included, palette 5; manual
  // mode overrides both.
  GrColor colour = (flags & kDig) ? g_stdPalette[8] : g_stdPalette[5];
  if (mode == kMarkManual) colour = GrColor(255, 127, 39);
  drawDiagonalGradient(hdc, mark, GrColor(0, 0, 0), colour);
  // The hover marks end here, without a text.
  if (mode < kMarkAuto) return;
  const bool io = (flags & (kIn | kOut)) != 0;
  hdc->Select(Font(io ? BlkFont::Small : BlkFont::Marker));
  hdc->SetTextColor(0x000000);
  hdc->SetTextAlign(kTaLeft | kTaTop);
  hdc->SetBkMode(kBkTransparent);
  const char* text = io ? (mode == kMarkAuto ? "A" : "M") : (mode == kMarkAuto ? "Auto" : "Man");
  hdc->TextOut(x + w - hw - hw / 12, y + w - barH - hw / 12, text);
}

void GrBlkToolsImpl::DrawBlkText(GdiDC* hdc, int x, int y, int type, const char* text, int channel) {
  const Blk* g = Glyph(type);
  if (!hdc || !g) return;
  DCStateGuard keep(hdc);
  g->DrawText(hdc, x, y, text, channel);
}

CountedPtr<GrBlkTools> getBlkTools(SizedDrawingTools* tools) {
  if (!tools) return {};
  // Only the unit is compared, so tools of equal unit share one drawer.
  if (g_blkToolsCache.tools && g_blkToolsCache.unit == tools->GetUnit()) return g_blkToolsCache.tools;
  auto* made = new GrBlkToolsImpl(tools);
  g_blkToolsCache.tools.reset(made);
  g_blkToolsCache.unit = made->Unit();
  return g_blkToolsCache.tools;
}
