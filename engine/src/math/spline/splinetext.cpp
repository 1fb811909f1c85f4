#include "math/spline/splinetext.h"

#include <string>
#include <vector>

#include "core/assert.h"
#include "core/basicparser.h"
#include "core/console.h"
#include "math/spline/spline.h"

namespace {

float Number(const std::string& word)
{
    return CBasicParser::ParseFloat(word.c_str());
}

// Each curve is "kind n t x y z ..." with 4n numbers. The element always ends
// up holding a curve: an unknown kind leaves an empty linear one, and a count
// that the words cannot back (negative, or more nodes than numbers) leaves the
// new curve empty, so the systems can evaluate and save every element.
void LoadSplines(CBasicParser& parser, int count, void* elements)
{
    CSpline** curves = static_cast<CSpline**>(elements);
    const std::vector<std::string>& words = parser.GetWords();
    size_t word = 1;
    for (int c = 0; c < count; ++c) {
        if (words.size() < word + 2) {
            parser.Error("Incorrect number of parameters.\n");
            return;
        }
        delete curves[c];
        curves[c] = CreateSpline(words[word].c_str());
        if (!curves[c]) {
            curves[c] = new CLinearSpline;
            parser.CountError();
            Console().PrintError("Unable to allocate spline of type '%s'", words[word].c_str());
            continue; // the next curve is read from the same word
        }

        int nodes = CBasicParser::ParseInt(words[word + 1].c_str());
        word += 2;
        size_t remaining = words.size() - word;
        if (nodes < 0 || static_cast<size_t>(nodes) > remaining / 4) {
            parser.Error("Incorrect number of parameters.\n");
            return;
        }
        for (int n = 0; n < nodes; ++n, word += 4) {
            const SplineValue value{Number(words[word + 1]), Number(words[word + 2]), Number(words[word + 3])};
            curves[c]->AddNode(Number(words[word]), value);
        }
    }
}

void SaveSplines(CBasicParser& parser, int count, const void* elements)
{
    CSpline* const* curves = static_cast<CSpline* const*>(elements);
    for (int c = 0; c < count; ++c) {
        const CSpline* curve = curves[c];
        // Records always hold a curve; an empty one keeps the line loadable.
        if (!ASSERT(curve)) {
            parser.MarkSaveFailed();
            parser.WriteFormatted("%s %i ", "linear", 0);
            continue;
        }
        parser.WriteFormatted("%s %i ", curve->GetTypeName(), curve->GetNumNodes());
        for (int n = 0; n < curve->GetNumNodes(); ++n) {
            SplineNode node = curve->GetNode(n);
            parser.WriteFormatted("%f %f %f %f ", node.time, node.value.x, node.value.y, node.value.z);
        }
    }
}

const ParserTypeHandler s_handler = {LoadSplines, SaveSplines};

} // namespace

void SplineText_Register()
{
    CBasicParser::SetTypeHandler(CBasicParser::eDataType_Spline, &s_handler);
}
