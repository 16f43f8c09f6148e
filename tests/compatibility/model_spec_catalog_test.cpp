#include "compatibility/model_spec.h"
#include "compatibility/software_catalog.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(ModelSpec, ParsesParameterCountQuantisationAndContext)
{
    struct Case {
        const char* text;
        std::optional<double> params;
        LLMQuant quant;
        qint64 context;
    };
    const Case cases[] = {
        {"llama-3.1-8b-instruct", 8, LLMQuant::Q4, 8192},
        {"llama-3.1-405b", 405, LLMQuant::Q4, 8192},
        {"qwen2.5-7b", 7, LLMQuant::Q4, 8192},
        {"phi-3-mini-3.8b", 3.8, LLMQuant::Q4, 8192},
        {"mixtral-8x7b", 7, LLMQuant::Q4, 8192},
        {"llama 70 b", 70, LLMQuant::Q4, 8192},
        {"llama 3 8b", 38, LLMQuant::Q4, 8192},
        {"tiny-0.1b-base-7b", 7, LLMQuant::Q4, 8192},
        {"m-0.5b", 0.5, LLMQuant::Q4, 8192},
        {"mistral-7b-q8_0", 7, LLMQuant::Q8, 8192},
        {"model-7b-bf16", 7, LLMQuant::FP16, 8192},
        {"model-7b-fp16", 7, LLMQuant::FP16, 8192},
        {"model-7b-q6_k", 7, LLMQuant::Q6, 8192},
        {"model-7b-q5_k_m", 7, LLMQuant::Q5, 8192},
        {"model-7b-q4_k_m", 7, LLMQuant::Q4, 8192},
        {"model-7b-q3", 7, LLMQuant::Q4, 8192},
        {"model-7b 32k", 7, LLMQuant::Q4, 32768},
        {"model-7b 128k", 7, LLMQuant::Q4, 131072},
        {"model-7b 8k", 7, LLMQuant::Q4, 8192},
        {"model-7b-q4k_m", 7, LLMQuant::Q4, 4096},
        {"model-7b 0k", 7, LLMQuant::Q4, 0},
        {"llama-3.1-8b-instruct-q8 32k", 8, LLMQuant::Q8, 32768},
        // A figure whose product with 1024 overflows is skipped; the next one counts.
        {"model-7b 99999999999999999k 16k", 7, LLMQuant::Q4, 16384},
        {"model-7b 9999999999999999999999k", 7, LLMQuant::Q4, 8192},
    };
    for (const Case& c : cases) {
        const auto spec = parseLLMModelSpec(QString::fromUtf8(c.text));
        ASSERT_TRUE(spec) << c.text;
        EXPECT_DOUBLE_EQ(spec->paramsBillions, *c.params) << c.text;
        EXPECT_EQ(spec->quant, c.quant) << c.text;
        EXPECT_EQ(spec->contextLength, c.context) << c.text;
    }
}

TEST(ModelSpec, TextsWithoutAParameterCountAreNoModel)
{
    for (const char* text : {"Blender", "Final Cut Pro", "m-0.4b", "m-2001b", "b", "1.2.3b", "", "\u0663b"}) {
        EXPECT_FALSE(parseLLMModelSpec(QString::fromUtf8(text))) << text;
    }
    // A non-ASCII digit fills the buffer but never parses; a later ASCII run still counts.
    EXPECT_EQ(parseParamsBillions(QString::fromUtf8("\u0663b-7b")), 7.0);
}

TEST(ModelSpec, NameKeepsItsCaseTrimmedOfSpacesAndTabsOnly)
{
    const auto spec = parseLLMModelSpec(QStringLiteral(" \tLlama-3-8B  "));
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->name, "Llama-3-8B");
    EXPECT_EQ(spec->paramsBillions, 8);
    EXPECT_EQ(parseLLMModelSpec(QStringLiteral("x-8b\n"))->name, "x-8b\n");
}

TEST(ModelSpec, NormalizeRemovesEveryUnicodeWhiteSpace)
{
    EXPECT_EQ(normalizeSoftwareName(QStringLiteral("Final Cut  Pro")), "finalcutpro");
    EXPECT_EQ(normalizeSoftwareName(QStringLiteral("Baldur's Gate 3")), "baldur'sgate3");
    EXPECT_EQ(normalizeSoftwareName(QString::fromUtf8("Final\u00A0Cut\u2003Pro\t\n")), "finalcutpro");
    EXPECT_EQ(normalizeSoftwareName(QStringLiteral(" \t ")), "");
}

TEST(SoftwareCatalog, HoldsTwentyNineRowsByCategoryWithHttpsSources)
{
    const auto& rows = softwareCatalog();
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(softwareCatalogDate, "2026-06");
    const std::pair<SoftwareCategory, size_t> counts[] = {
        {SoftwareCategory::video, 6},       {SoftwareCategory::photo, 5}, {SoftwareCategory::threeD, 5},
        {SoftwareCategory::audio, 3},       {SoftwareCategory::dev, 5},   {SoftwareCategory::games, 3},
        {SoftwareCategory::productivity, 2}};
    for (const auto& [category, count] : counts) EXPECT_EQ(catalogEntries(category).size(), count);
    EXPECT_EQ(categoriesWithCatalogEntries(), allSoftwareCategories());
    for (const SoftwareRequirements& row : rows) {
        ASSERT_TRUE(row.sourceURL) << row.name.toStdString();
        EXPECT_TRUE(row.sourceURL->startsWith("https://")) << row.name.toStdString();
        EXPECT_EQ(row.source, RequirementProvenance::catalog);
        EXPECT_FALSE(row.category || row.intelOnly || row.needsProRes || row.sourceNote);
    }
    const auto games = catalogEntries(SoftwareCategory::games);
    EXPECT_EQ(games[0].name, "Baldur's Gate 3");
    EXPECT_EQ(games[1].name, "Cyberpunk 2077");
    EXPECT_EQ(games[2].name, "Minecraft");

    const SoftwareRequirements& cyberpunk = games[1];
    EXPECT_EQ(cyberpunk.requiresAppleSilicon, true);
    EXPECT_EQ(cyberpunk.recommendedVRAMGB, 12);
    EXPECT_EQ(cyberpunk.minMacOSLabel, "macOS 15 Sequoia");
    const SoftwareRequirements& finalCut = rows[3];
    EXPECT_EQ(finalCut.needsStrongGPU, true);
    EXPECT_FALSE(finalCut.recommendedVRAMGB);
    EXPECT_FALSE(rows[4].needsStrongGPU);  // HandBrake states nothing about the GPU
    EXPECT_FALSE(rows[4].expected);
    EXPECT_EQ(rows[2].notes, QString::fromUtf8("RAM-preview hungry \u2014 more memory buys longer previews."));
}

TEST(SoftwareCatalog, LookupExactThenContainmentInCatalogueOrder)
{
    struct Case {
        const char* query;
        const char* row;  // nullptr: no row
    };
    const Case cases[] = {
        {"DaVinci Resolve", "DaVinci Resolve"},
        {"davinci resolve", "DaVinci Resolve"},
        {"DAVINCIRESOLVE", "DaVinci Resolve"},
        {"Photoshop", "Adobe Photoshop"},
        {"Final Cut Pro X", "Final Cut Pro"},
        {"Xcode 16", "Xcode"},
        {"pro", "Adobe Premiere Pro"},
        {"a", "DaVinci Resolve"},
        {"Logic Pro", "Logic Pro"},  // exact beats an earlier containing row
        {"Office 365", nullptr},
        {"  ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto row = lookupSoftwareRequirements(QString::fromUtf8(c.query));
        if (!c.row) {
            EXPECT_FALSE(row) << c.query;
        } else {
            ASSERT_TRUE(row) << c.query;
            EXPECT_EQ(row->name, c.row) << c.query;
        }
    }
}

}  // namespace
}  // namespace tc
