// What the main window's pages share besides their widgets: the trainer's word and
// speech, the job flag, the settings record, the hooks pages install for others, and
// the file dialogs that remember their folders. The main window holds them under
// these names; pages reach them through their host.
#pragma once

#include "store/uTypes.h"
#include "uFileDialog.h"
#include "uSettingsFile.h"

#include <cstdint>
#include <functional>

struct TMainState {
    bool SpeechOn = false;
    TNextWord NextWord;
    int CurrentWordN = -1;
    bool ImportIsRunning = false; // true while any background job runs
    uint16_t wMessg = 0;
    bool FirstRun = true; // "rtf" of the settings file
    TMainSettings MainSettings;
};

struct TMainHooks {
    // The trainer lays the welcome notice out and speaks the text waiting in NextWord.
    std::function<void()> OnLayoutWelcome;
    std::function<void()> OnDoNext;
    // The exercise page writes its autosave file and reads it back.
    std::function<void()> OnDoWriteWordSet, OnReloadLastSet;
    // Stops running background jobs and waits for them.
    std::function<void()> OnStopJobs;
    // The settings dialog's "Ok" changed the settings (the review page reads them).
    std::function<void()> OnSettingsApplied;
};

struct TMainFileDialogs {
    TFileDialog OD, ODSet, SDSet, SDTxt, ODCsv, SDExport, ODCsv3, SDExport3Col;
    // The review history's files; their filter follows the interface language.
    TFileDialog SDHistory{true, {}, {}, QStringLiteral("tsv")}, ODHistory;
};
