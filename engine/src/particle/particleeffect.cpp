/*
 * Holds a fixed array of entries, each a type from the registry's table and a counted definition,
 * and moves them between the effect file and live systems. Load feeds the file byte by byte to a
 * line reader, and HandleLine runs a small state machine over each line's words: "{" opens a
 * block, "class" picks its type, other lines are gathered as text, and "}" hands that text to
 * CBasicParser to fill a new definition. Save writes the same layout through WriteText into a
 * temporary file and renames it over the target. CreateInstance turns an entry into a live system
 * through its type.
 */
#include "particle/particleeffect.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/assert.h"
#include "core/basicparser.h"
#include "core/clocale.h"
#include "core/console.h"
#include "core/file.h"
#include "core/vfs.h"
#include "shader/shader.h"

namespace {

bool IsSingleWord(const std::vector<std::string>& words, const char* word)
{
    return words.size() == 1 && words[0] == word;
}

// A line as the block reader must see it: a carriage return is a blank to the
// effect reader but a line end to the block reader, so a stray one inside a
// line would split it there.
std::string BlockLine(const std::string& line)
{
    std::string text = line;
    for (char& c : text)
        if (c == '\r')
            c = ' ';
    return text + "\n";
}

bool WriteAll(CFile& file, const char* text)
{
    int length = static_cast<int>(std::strlen(text));
    // A short write counts as a failure, so a full disk stops the save.
    return file.Write(text, length) == length;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Where a file written through the VFS landed on disk: it writes into the
// first search path that can hold the file.
std::string VfsDiskPath(const std::string& path)
{
    // Search paths are tried in order and the first that holds the file wins; an empty string
    // means none did.
    for (int i = 0; i < vfs_getnumsearchpaths(); ++i) {
        std::string disk = std::string(vfs_getsearchpath(i)) + "/" + path;
        if (FileExists(disk))
            return disk;
    }
    return std::string();
}

// A shader name longer than a shader holds is the file's fault: a warning
// (naming the line that closes the system's block) and the cut name, so that
// creating the system never takes the assertion behind the shader's SetName.
void CutShaderNames(const ParserGroup* groups, void* record, const char* path, int line)
{
    const size_t keep = SHADER_MAX_NAME_LENGTH - 2;
    // Both tables end at an entry whose name is null; only string properties hinted "shader" are
    // checked.
    for (const ParserGroup* group = groups; group && group->name; ++group) {
        for (const ParserProperty* property = group->properties; property && property->name; ++property) {
            if (property->type != CBasicParser::eDataType_String || !property->hint ||
                std::strcmp(property->hint, "shader") != 0)
                continue;
            // The property's offset is a byte offset into the definition's raw data, where a
            // string property keeps a std::string.
            std::string& name = *reinterpret_cast<std::string*>(static_cast<char*>(record) + property->offset);
            if (name.size() <= keep)
                continue;
            Console().PrintWarning("Shader name of %zu characters cut to %zu ^13(%s, line: %i).\n", name.size(), keep,
                                   path, line);
            name.resize(keep);
        }
    }
}

} // namespace

CParticleEffect::CParticleEffect() : m_systemTypes(ParticleSystem_GetTypes())
{
    // The classes are copied so that turning '\r' into a blank changes this effect's reader alone,
    // not the shared table.
    std::memcpy(m_classes, CBasicParser::GetCharClasses(), sizeof(m_classes));
    // A carriage return is a blank here, so CRLF files read like LF files.
    m_classes['\r'] = CBasicParser::eCharClass_Blank;
}

CParticleEffect::~CParticleEffect()
{
    Clear();
}

ParticleEffectSystem* CParticleEffect::GetSystem(int id)
{
    ASSERT_RETURN(id<m_numSystems, nullptr);
    ASSERT_RETURN(id>=0, nullptr);
    return &m_systems[id];
}

const ParticleEffectSystem* CParticleEffect::GetSystem(int id) const
{
    return const_cast<CParticleEffect*>(this)->GetSystem(id);
}

ParticleEffectSystem* CParticleEffect::AddSystem()
{
    if (m_numSystems >= PARTICLE_EFFECT_MAX_SYSTEMS) {
        Console().PrintError("Maximum number of systems reached ^13(%s, line: %i).\n", m_loadPath.c_str(),
                             m_lineNumber);
        return nullptr;
    }
    // An empty type table has a null name in its first entry, and no system can be made from it.
    ASSERT_RETURN(m_systemTypes->systemName, nullptr);

    ParticleEffectSystem& entry = m_systems[m_numSystems];
    entry.type = m_systemTypes;
    entry.definition.reset(m_systemTypes->CreateDefinition());
    // Unlike Load, an added system gets its defaults explicitly.
    entry.definition->SetDefaults();
    ++m_numSystems;
    return &entry;
}

void CParticleEffect::RemoveSystem(int id)
{
    ASSERT_RETURN(id<m_numSystems);
    ASSERT_RETURN(id>=0);
    // Later entries move down one slot; with four entries, removing 1 moves 2 and 3 into 1 and 2.
    for (int i = id; i + 1 < m_numSystems; ++i)
        m_systems[i] = std::move(m_systems[i + 1]);
    --m_numSystems;
    // The freed last slot is reset to an empty entry, so it holds no type and no definition.
    m_systems[m_numSystems] = ParticleEffectSystem();
}

void CParticleEffect::Clear()
{
    for (int i = 0; i < m_numSystems; ++i)
        m_systems[i] = ParticleEffectSystem();
    m_numSystems = 0;
}

CParticleSystem* CParticleEffect::CreateInstance(int passNum, const float position[3], float startTime)
{
    ASSERT_RETURN(passNum < m_numSystems, nullptr);
    ASSERT_RETURN(passNum >= 0, nullptr);
    ParticleEffectSystem& entry = m_systems[passNum];
    // A type without a CreateInstance function has no live system; Start warns and skips it.
    if (!entry.type->CreateInstance)
        return nullptr;
    return entry.type->CreateInstance(entry.definition.get(), position, startTime);
}

// ---------------------------------------------------------------------------
// Loading

void CParticleEffect::LoadError(const char* format)
{
    // Every load message takes the path and then the line, in that order.
    ++m_numLoadErrors;
    Console().PrintError(format, m_loadPath.c_str(), m_lineNumber);
}

bool CParticleEffect::Load(const char* path)
{
    // Loader state starts fresh on each call, but the systems are kept, so a load appends.
    m_loadPath = path ? path : "";
    m_inBlock = false;
    m_pendingType = nullptr;
    m_blockText.clear();
    m_lineNumber = 1;
    m_numLoadErrors = 0;

    // As in Save, true is the choice taken when the file does not go through the virtual file
    // system.
    CFile file(true);
    if (!path || !file.Open(path, "rb")) {
        Console().PrintError("Unable to load effect file %s.\n", m_loadPath.c_str());
        return false;
    }

    CParserLineReader reader(m_classes);
    // GetChar gives a negative value at the end; Put answers true each time a line is complete.
    for (int c = file.GetChar(); c >= 0; c = file.GetChar())
        if (reader.Put(static_cast<unsigned char>(c)))
            HandleLine(reader.GetLine());
    // Finish hands over a last line that has no line end.
    if (reader.Finish())
        HandleLine(reader.GetLine());

    // A read that stopped early (a directory, an I/O error) is not the end of the file.
    if (file.Error()) {
        Console().PrintError("Unable to load effect file %s.\n", m_loadPath.c_str());
        return false;
    }
    if (m_inBlock)
        LoadError("Unexpected end of file, stage not closed ^13(%s, line: %i).\n");
    file.Close();

    Console().Print(" ^5- ^15Effect: ^13%s^15, %i system(s)\n", m_loadPath.c_str(), m_numSystems);
    return m_numLoadErrors == 0;
}

void CParticleEffect::HandleLine(const std::string& line)
{
    // Words are split with this effect's classes, so a carriage return is a blank here.
    CBasicParser::SplitWords(line, m_classes, m_words);

    if (!m_inBlock) {
        if (IsSingleWord(m_words, "{")) {
            m_inBlock = true;
            m_pendingType = nullptr;
            // The block text begins with the "{" line itself, since the block reader expects a
            // whole block.
            m_blockText = BlockLine(line);
        } else if (IsSingleWord(m_words, "}")) {
            LoadError("Incorrect bracket placement ^13(%s, line: %i).\n");
        } else {
            LoadError("Unknown Command ^13(%s, line: %i).\n");
        }
    } else if (IsSingleWord(m_words, "{")) {
        LoadError("Incorrect bracket placement ^13(%s, line: %i).\n");
    } else if (IsSingleWord(m_words, "}")) {
        // A block without a class line is dropped without a message.
        if (m_pendingType) {
            // The closing "}" is added too, making the text a complete block.
            m_blockText += BlockLine(line);
            if (m_numSystems >= PARTICLE_EFFECT_MAX_SYSTEMS) {
                LoadError("Maximum number of systems reached ^13(%s, line: %i).\n");
            } else {
                ParticleEffectSystem& entry = m_systems[m_numSystems];
                entry.type = m_pendingType;
                entry.definition.reset(m_pendingType->CreateDefinition());
                CBasicParser parser;
                // LoadBlock only sets properties the text names; the rest keep what
                // CreateDefinition gave them.
                parser.LoadBlock(m_blockText.c_str(), m_pendingType->properties, entry.definition->GetData());
                // m_lineNumber is still the closing line here, since it is only counted at the end
                // of HandleLine.
                CutShaderNames(m_pendingType->properties, entry.definition->GetData(), m_loadPath.c_str(),
                               m_lineNumber);
                entry.definition->MarkChanged();
                // The parser's own errors count toward Load's result like those printed here.
                m_numLoadErrors += parser.GetNumErrors();
                ++m_numSystems;
            }
        }
        // Cleared whether or not a system was appended, so the next "{" starts a new block.
        m_pendingType = nullptr;
        m_inBlock = false;
    } else if (!m_words.empty() && m_words[0] == "class") {
        if (m_words.size() != 2) {
            LoadError("Incorrect number of parameters ^13(%s, line: %i).\n");
        } else {
            const ParticleSystemType* type = m_systemTypes;
            // A linear search of the table up to its null name; "class emitter" stops at the entry
            // named "emitter".
            while (type->systemName && m_words[1] != type->systemName)
                ++type;
            if (type->systemName)
                m_pendingType = type;
            else
                LoadError("Incorrect datatype for parameter ^13(%s, line: %i).\n");
        }
    } else {
        // The class line is kept out of the block text, so the block reader sees only property
        // lines.
        m_blockText += BlockLine(line);
    }

    ++m_lineNumber;
}

// ---------------------------------------------------------------------------
// Saving

bool CParticleEffect::WriteText(CFile& file) const
{
    bool ok = WriteAll(file, "#Auto-generated particle effect file.\n\n");
    for (int i = 0; i < m_numSystems && ok; ++i) {
        const ParticleEffectSystem& entry = m_systems[i];
        char header[64];
        // i + 1 numbers the systems from 1 in the written comments.
        CLocale_Format(header, sizeof(header), "#Particle System %i\n{\n", i + 1);
        ok = WriteAll(file, header) && WriteAll(file, "\tclass \"") && WriteAll(file, entry.type->systemName) &&
             WriteAll(file, "\"\n");
        CBasicParser parser;
        ok = ok && parser.SaveTable(&file, entry.type->properties, entry.definition->GetData());
        ok = ok && WriteAll(file, "}\n\n");
    }
    // Seeking flushes the stream, so a full disk shows here rather than being lost in Close.
    return ok && file.Seek(0, SEEK_CUR) == 0 && file.Error() == 0;
}

bool CParticleEffect::Save(const char* path, bool throughVfs) const
{
    const std::string target = path ? path : "";
    const std::string temp = target + ".tmp";

    // The flag matches Load's: true for a plain path, false to go through the virtual file system.
    CFile file(!throughVfs);
    if (!path || !file.Open(temp.c_str(), "wt")) {
        Console().PrintError("Unable to open %s for writing.", target.c_str());
        return false;
    }
    bool written = WriteText(file);
    // The file is closed before the rename, so the text is complete on disk when it replaces the
    // target.
    file.Close();

    std::string diskTemp = throughVfs ? VfsDiskPath(temp) : temp;
    // The target sits next to the temporary file: with a search path "/data", a temp of
    // "fx/a.fx.tmp" lands at "/data/fx/a.fx.tmp", cutting the temp off leaves "/data/", and the
    // target becomes "/data/fx/a.fx".
    std::string diskTarget = throughVfs ? diskTemp.substr(0, diskTemp.size() - temp.size()) + target : target;
    // On any failure the temporary file is removed and the old target is never touched.
    if (!written || diskTemp.empty() || std::rename(diskTemp.c_str(), diskTarget.c_str()) != 0) {
        if (!diskTemp.empty())
            std::remove(diskTemp.c_str());
        Console().PrintError("Unable to write %s.\n", target.c_str());
        return false;
    }
    return true;
}
