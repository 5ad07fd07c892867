#pragma once
// A three-glyph font document shared by the bitmap-text and BMFont tests: 4 x 6 cells in one
// row. 'A' fills columns 1..2, rows 1..4 of cell 0 in red (automatic advance); the space
// (cell 1) is empty; 'B' has a green pixel at (0, 0) and a blue one at (3, 5) of cell 2 and an
// advance of 5. Spacing 1, space width 3, line height 7, baseline 5; kerning A->B -1 and a
// pair naming 'C', which the font lacks.

#include "export/ExportTestSupport.h"

namespace qm::test {

inline std::unique_ptr<TSpriteDocument> MakeFontDocument()
{
    auto document = MakeDocument(TDocumentKind::Static, 12, 6);
    document->Cel(0, 0).FillRect({1, 1, 3, 5}, 1);
    document->Cel(0, 0).SetPixel(8, 0, 2);
    document->Cel(0, 0).SetPixel(11, 5, 3);
    document->SetSheet(TSheetLayout::Create(4, 6, 3, 1, 0, 0));
    TBitmapFont font(4, 6);
    font.AddGlyph(TFontGlyph::Create('A', -1));
    font.AddGlyph(TFontGlyph::Create(' ', -1));
    font.AddGlyph(TFontGlyph::Create('B', 5));
    font.SetSpacing(1);
    font.SetSpaceWidth(3);
    font.SetLineHeight(7);
    font.SetBaseline(5);
    font.SetKerning('A', 'B', -1);
    font.SetKerning('A', 'C', 2);
    document->SetFont(&font);
    return document;
}

// An independent reader of the AngelCode text format (Python): every line is a tag followed by
// key=value pairs whose values may be quoted. It checks the counts, the page file and that
// every glyph lies on the page, then prints one canonical line per char, kerning and page.
inline TCommandResult ReadBmFontIndependently(const std::string& AFntPath)
{
    static const char* program = R"(
import os, struct, sys
def pairs(rest):
    out, i = {}, 0
    while i < len(rest):
        while i < len(rest) and rest[i] == ' ': i += 1
        if i >= len(rest): break
        eq = rest.index('=', i)
        key = rest[i:eq]; i = eq + 1
        if rest[i] == '"':
            end = rest.index('"', i + 1); value = rest[i + 1:end]; i = end + 1
        else:
            end = rest.find(' ', i); end = len(rest) if end < 0 else end
            value = rest[i:end]; i = end
        out[key] = value
    return out
path = sys.argv[1]
data = open(path, 'rb').read()
assert b'\r' not in data and data.endswith(b'\n')
lines = data.decode('utf-8').split('\n')[:-1]
tags = [(l.split(' ', 1)[0], pairs(l.split(' ', 1)[1] if ' ' in l else '')) for l in lines]
kinds = [t for t, _ in tags]
assert kinds[:4] == ['info', 'common', 'page', 'chars'], kinds
common = tags[1][1]; page = tags[2][1]
chars = [p for t, p in tags if t == 'char']
assert int(tags[3][1]['count']) == len(chars)
kernings = [p for t, p in tags if t == 'kerning']
counts = [p for t, p in tags if t == 'kernings']
assert (len(counts) == 1 and int(counts[0]['count']) == len(kernings)) or (not counts and not kernings)
png = open(os.path.join(os.path.dirname(path), page['file']), 'rb').read()
w, h = struct.unpack('>II', png[16:24])
assert (w, h) == (int(common['scaleW']), int(common['scaleH'])), (w, h)
print('face', tags[0][1]['face'], 'size', tags[0][1]['size'], 'spacing', tags[0][1]['spacing'])
print('common', common['lineHeight'], common['base'], w, h, common['pages'])
print('page', page['id'], page['file'])
for c in chars:
    x, y, cw, ch = (int(c[k]) for k in ('x', 'y', 'width', 'height'))
    assert 0 <= x and 0 <= y and x + cw <= w and y + ch <= h
    print('char', c['id'], x, y, cw, ch, c['xoffset'], c['yoffset'], c['xadvance'], c['page'], c['chnl'])
for k in kernings:
    print('kerning', k['first'], k['second'], k['amount'])
)";
    return RunPython(program, {AFntPath});
}

} // namespace qm::test
