/*
 * Builds the labels, pictures, buttons, bars and scrolling lists of the screens as child objects
 * of a given parent. Text set through SetText is cleaned, measured with estimated character widths
 * and cut before it reaches the label, so what a label stores is what it draws. Later updates find
 * parts by child name ("Text", "Fill", "Content"), so those names tie the makers to the setters. A
 * scroll list keeps its position in Offset; wheel and drag change it in whole rows, and Layout
 * turns it into positions and row visibility.
 */
#include "screens/widgets.h"

#include <algorithm>
#include <cmath>

#include "host/engine.h"
#include "host/time.h"
#include "model/app_links.h"

namespace screens {

namespace {

constexpr float kGateSeconds = 10;  // the waiting popup's time-out
constexpr const char* kEllipsis = "...";

// Decodes one code point at s[i]; returns its length, 0 for a malformed sequence.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  // The index i must lie inside s. Later bytes are read only after the length check below.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t len = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // Lead bytes C0 and C1 could only start overlong forms, so they are refused here. For E2 82 AC
  // the lead leaves 2, the next byte makes it 0x82 and the last 0x20AC.
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are malformed.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

// Advance of one character in ems (DejaVu Sans is wide: these are its upper figures).
float CharEm(char32_t cp) {
  // The tests run from narrow to wide ranges, so their order matters. U+FFFD falls in the full-em
  // range.
  if (cp == ' ') return 0.33f;
  if (cp < 0x80) {
    if (cp >= 'a' && cp <= 'z') return (cp == 'm' || cp == 'w') ? 0.98f : 0.64f;
    if (cp >= 'A' && cp <= 'Z') return (cp == 'M' || cp == 'W') ? 1.0f : 0.78f;
    if (cp >= '0' && cp <= '9') return 0.64f;
    return 0.5f;
  }
  // East Asian scripts, symbols and emoji take a full em (or the missing-glyph box).
  if (cp >= 0x1100) return 1.0f;
  return 0.8f;
}

}  // namespace

std::string CleanText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t n = DecodeUtf8(s, i, cp);
    // Only one byte is skipped, so decoding picks up again at the next possible lead byte. A
    // cut-off E2 82 at the end therefore gives two replacement characters.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) out += ' ';
    else out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

// A malformed byte counts as one, just as CleanText replaces it with one character, so raw and
// cleaned text give the same count.
std::size_t Utf8Length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    char32_t cp = 0;
    std::size_t n = DecodeUtf8(s, i, cp);
    i += n == 0 ? 1 : n;
  }
  return count;
}

std::string Trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  // Text made only of blanks has no first character to keep; past this check the search from the
  // end must succeed.
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

float TextWidth(std::string_view s, float fontSize) {
  float em = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0xFFFD;
    std::size_t n = DecodeUtf8(s, i, cp);
    em += CharEm(n == 0 ? 0xFFFD : cp);
    i += n == 0 ? 1 : n;
  }
  return em * fontSize;
}

std::string Ellipsize(std::string_view text, float fontSize, float maxWidth) {
  std::string clean = CleanText(text);
  if (maxWidth <= 0 || TextWidth(clean, fontSize) <= maxWidth) return clean;
  // Room for the dots is set aside first. "ABCDE" at size 10 measures 39; with a limit of 35 the
  // dots take 15, leaving 20, so two letters of 7.8 fit and the result is "AB...".
  const float room = maxWidth - TextWidth(kEllipsis, fontSize);
  float used = 0;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < clean.size();) {
    char32_t cp = 0;
    std::size_t n = DecodeUtf8(clean, i, cp);  // clean text: never malformed
    float w = CharEm(cp) * fontSize;
    if (used + w > room) break;
    used += w;
    i += n;
    cut = i;
  }
  // Trimming removes a space that would otherwise stand before the dots.
  std::string out = Trim(clean.substr(0, cut));
  return out + kEllipsis;
}

host::Object& MakeLabel(host::Object& parent, const std::string& name, std::string_view text, host::Vec2 pos,
                        float fontSize, host::Color tint, host::Align align, float maxWidth) {
  host::Object& o = parent.AddChild(name);
  o.Position = {pos.x, pos.y, 0};
  host::Label& l = o.AddLabel();
  l.FontSize = fontSize;
  l.Tint = tint;
  l.Alignment = align;
  // The font size and the limit must both be in place before SetText, which measures with them.
  if (maxWidth > 0) o.AddComponent<FitLabel>(maxWidth);
  screens::SetText(&o, text);
  return o;
}

void SetText(host::Object* label, std::string_view text) {
  if (!label) return;
  host::Label* l = label->GetLabel();
  if (!l) return;
  const FitLabel* fit = label->GetComponent<FitLabel>();
  l->Text = Ellipsize(text, l->FontSize, fit ? fit->MaxWidth : 0);
}

// Returns the text as cut for display, not the full string once passed to SetText.
std::string GetText(const host::Object* label) {
  const host::Label* l = label ? label->GetLabel() : nullptr;
  return l ? l->Text : std::string();
}

host::Object& MakePicture(host::Object& parent, const std::string& name, const std::string& resource, host::Vec2 pos,
                          host::Vec2 size, host::Color tint) {
  host::Object& o = parent.AddChild(name);
  o.Position = {pos.x, pos.y, 0};
  host::Picture& p = o.AddPicture(resource);
  p.Size = size;
  p.Tint = tint;
  return o;
}

host::Object& MakeButton(host::Object& parent, const std::string& name, std::string_view caption, host::Vec2 pos,
                         host::Vec2 size, const std::string& picture, std::function<void()> onClick, float fontSize) {
  host::Object& b = MakePicture(parent, name, picture, pos, size);
  b.AddButton(std::move(onClick));
  // The caption keeps 8 units free on each side: a button 200 wide cuts it at 184. With an empty
  // caption there is no "Text" child to set later.
  if (!caption.empty()) MakeLabel(b, "Text", caption, {0, 0}, fontSize, colors::White, host::Align::Center, size.x - 16);
  return b;
}

host::Object& MakePanel(host::Object& parent, const std::string& name, host::Vec2 pos, host::Vec2 size,
                        host::Color tint) {
  return MakePicture(parent, name, "UI/panel", pos, size, tint);
}

void SetShown(host::Object* o, bool shown) {
  if (o) o->SetActive(shown);
}

bool IsShown(const host::Object* o) { return o && o->ActiveInHierarchy(); }

void PlayButton() {
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySingle(ESfx::SfxButton);
}

void PlayBack() {
  if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlaySingle(ESfx::SfxButtonBack);
}

host::Object& MakeLevelBar(host::Object& parent, const std::string& name, host::Vec2 pos, host::Color fill) {
  host::Object& bar = parent.AddChild(name);
  bar.Position = {pos.x, pos.y, 0};
  MakePicture(bar, "Back", "UI/bar_back", {0, 0}, {140, 18});
  host::Object& f = MakePicture(bar, "Fill", "UI/bar_fill", {-70, 0}, {20, 14}, fill);
  // The pivot on the left edge lets ShowLevel change only the width: the fill starts at -70, the
  // left end of the back, and grows to the right.
  f.GetPicture()->Pivot = {0, 0.5f};
  // The figures sit right of the bar, never over the fill.
  MakeLabel(bar, "Text", "", {78, 0}, 16, colors::White, host::Align::Left).SetActive(false);
  return bar;
}

void ShowLevel(host::Object* bar, int level, int total, bool showText) {
  if (!bar) return;
  // Level 3 of 5 gives 0.6 and a fill of 90.8. A total of zero or less shows the minimum of 20,
  // and a level above the total stops at 138, though the label still prints the real figures.
  float k = total > 0 ? std::clamp(static_cast<float>(level) / static_cast<float>(total), 0.0f, 1.0f) : 0.0f;
  if (host::Object* f = bar->Find("Fill"))
    if (host::Picture* p = f->GetPicture()) p->Size.x = k * 118 + 20;
  if (host::Object* t = bar->Find("Text")) {
    t->SetActive(showText);
    screens::SetText(t, std::to_string(level) + "/" + std::to_string(total));
  }
}

// A missing bar gives 0, while a bar at level zero gives 20.
float LevelBarLength(const host::Object* bar) {
  const host::Object* f = bar ? bar->Find("Fill") : nullptr;
  const host::Picture* p = f ? f->GetPicture() : nullptr;
  return p ? p->Size.x : 0;
}

bool RequestGate::Open() {
  // A refused press leaves the deadline alone. Opened at second 5, the gate refuses a press at 12
  // and accepts one at 15.
  if (Held()) return false;
  until_ = host::Time::Now() + kGateSeconds;
  return true;
}

bool RequestGate::Held() const { return until_ > 0 && host::Time::Now() < until_; }

void ScrollList::Awake() {
  Content = GetObject().Find("Content");
  GetObject().HitArea = host::Rect{-ViewWidth / 2, -ViewHeight / 2, ViewWidth, ViewHeight};
}

void ScrollList::Start() {
  host::AddScrollListener(this, [this](const host::ScrollEvent& e) {
    host::Object& me = GetObject();
    if (!me.ActiveInHierarchy()) return;
    host::Engine* engine = host::Engine::Current();
    if (!engine) return;
    // Only the list under the pointer scrolls, and not when a popup lies over it.
    for (host::Object* hit = engine->HitTest(e.Screen); hit; hit = hit->Parent()) {
      // The walk climbs from the object hit to its parents, so the wheel also works over a row or
      // a button inside it. A positive amount moves back towards the top.
      if (hit == &me) {
        Scroll(-e.Amount);
        return;
      }
    }
  });
  Layout();
}

void ScrollList::Update(float) { Layout(); }

void ScrollList::OnPointerDown(const host::PointerEvent& e) {
  dragStartY_ = e.Canvas.y;
  dragStartOffset_ = Offset;
}

void ScrollList::OnDrag(const host::PointerEvent& e) {
  if (RowPitch <= 0) return;
  // Measured from the press, not the last event, so snapping to rows adds up no error. With pitch
  // 100 and start offset 100, a drag 160 upwards wants 260 and lands on 300.
  float want = dragStartOffset_ + (e.Canvas.y - dragStartY_);
  Offset = std::clamp(std::round(want / RowPitch) * RowPitch, 0.0f, MaxOffset());
  Layout();
}

void ScrollList::Clear() {
  if (Content)
    for (std::size_t i = 0; i < Content->ChildCount(); ++i) Content->Child(i).Destroy();
  // With the height at zero the list cannot scroll until SetContentHeight is called for the new
  // rows.
  Offset = 0;
  ContentHeight = 0;
}

void ScrollList::SetContentHeight(float h) {
  ContentHeight = std::max(0.0f, h);
  // Shorter content may leave the old offset past the new end, so it is pulled back.
  Offset = std::clamp(Offset, 0.0f, MaxOffset());
}

float ScrollList::MaxOffset() const {
  float over = ContentHeight - ViewHeight;
  if (over <= 0 || RowPitch <= 0) return 0;
  // Rounding up to a whole pitch keeps the last offset on a row boundary: 250 too much at pitch
  // 100 gives 300. The small subtraction stops a float error from adding a row to an exact fit.
  return std::ceil(over / RowPitch - 1e-3f) * RowPitch;
}

void ScrollList::Scroll(float rows) {
  // Fractions are rounded first, so 0.4 of a row moves nothing.
  Offset = std::clamp(Offset + std::round(rows) * RowPitch, 0.0f, MaxOffset());
  Layout();
}

void ScrollList::Layout() {
  if (!Content) return;
  const float top = ViewHeight / 2;
  Content->Position.y = top + Offset;
  const float half = RowPitch / 2;
  for (std::size_t i = 0; i < Content->ChildCount(); ++i) {
    host::Object& row = Content->Child(i);
    if (row.IsDestroyed()) continue;
    const float y = Content->Position.y + row.Position.y;
    // Row positions are taken as centres, with RowPitch as the height. In a view 400 high at pitch
    // 100, a row at -50 spans 200 to 100 and shows; one at -450 ends at -300 and is hidden. The
    // half unit absorbs rounding. This overwrites a row's own active state every frame, so hide
    // surplus rows through ShownRows.
    row.SetActive((ShownRows < 0 || static_cast<int>(i) < ShownRows) && y + half <= top + 0.5f && y - half >= -top - 0.5f);
  }
}

ScrollList& MakeScrollList(host::Object& parent, const std::string& name, host::Vec2 pos, host::Vec2 size,
                           float rowPitch) {
  host::Object& view = parent.AddChild(name);
  view.Position = {pos.x, pos.y, 0};
  // Awake looks this child up by name, so it is added before the component; without it Layout does
  // nothing.
  view.AddChild("Content");
  // The settings come before Awake reads them: build the component by hand.
  ScrollList& list = view.AddComponent<ScrollList>();
  list.ViewWidth = size.x;
  list.ViewHeight = size.y;
  list.RowPitch = rowPitch;
  // Awake sizes the hit area from the fields as they are when it runs, so it is set again here
  // from the requested size.
  view.HitArea = host::Rect{-size.x / 2, -size.y / 2, size.x, size.y};
  return list;
}

}  // namespace screens
