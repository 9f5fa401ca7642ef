// The editor's control tags from 308 up (below 308 a tag is the parameter index it edits),
// and the geometry of the window. Tags of one family differ by fixed steps.
#pragma once

namespace editor {

// Window.
constexpr int kWindowWidth = 623;
constexpr int kHeightPaneHidden = 423;
constexpr int kHeightPaneShown = 731;

// Parameter indices the editor binds: 0..307; the host sees 0..100.
constexpr int kNumBoundIndices = 308;
constexpr int kNumTags = 842; // every tag the dispatch knows is below this

enum Tag : int {
    kTagAbout = 308,
    kTagIr1AClear = 309,
    kTagIr1AEject = 310,
    kTagIr1APrevious = 311,
    kTagIr1ANext = 312,
    kTagIr1BClear = 313,
    kTagIr1BEject = 314,
    kTagIr1BPrevious = 315,
    kTagIr1BNext = 316,
    kTagIr1ResetMenu = 317,
    kTagIr2AClear = 318,
    kTagIr2AEject = 319,
    kTagIr2APrevious = 320,
    kTagIr2ANext = 321,
    kTagIr2BClear = 322,
    kTagIr2BEject = 323,
    kTagIr2BPrevious = 324,
    kTagIr2BNext = 325,
    kTagIr2Menu = 326,
    kTagBusyLamp = 327,
    kTagIrDisplay = 328,
    kTagChorusClipboard = 329,
    kTagDelayClipboard = 330,
    kTagPostEqMenu = 331,
    kTagMixerMenu = 332,
    kTagLatencyMenu = 333,
    kTagSrNormMenu = 334,
    kTagHomePrefMenu = 335,
    kTagWetLockMenu = 336,
    kTagInitialPresetsMenu = 337,
    kTagAutoPairMenu = 338,
    kTagDialsModeMenu = 339,
    kTagIgnored340 = 340,
    kTagVisSelectionMenu = 341,
    // Section switches of the display's hidden container, by the parameter each shows.
    kTagSectionSwitchFirst = 342,
    kTagSwitchIr1On = 342,
    kTagSwitchIr2On = 343,
    kTagSwitchIr1Eq = 344,
    kTagSwitchIr2Eq = 345,
    kTagSwitchMasterEq = 346,
    kTagSwitchChorusMaster = 347,
    kTagSwitchChorusIr1 = 348,
    kTagSwitchChorusIr2 = 349,
    kTagSwitchChainA = 350,
    kTagSwitchChainB = 351,
    kTagSwitchDelayMasterL = 352,
    kTagSwitchDelayMasterR = 353,
    kTagSwitchDelayIr1L = 354,
    kTagSwitchDelayIr1R = 355,
    kTagSwitchDelayIr2L = 356,
    kTagSwitchDelayIr2R = 357,
    kTagSectionSwitchLast = 357,
    kTagMasterAllBandsFirst = 358, // 358 on, 363 gain, 368 freq, 373 Q, 378 mode (+ band)
    kTagMasterAllBandsGainFirst = 363,
    kTagMasterAllBandsFreqFirst = 368,
    kTagMasterAllBandsQFirst = 373,
    kTagMasterAllBandsModeFirst = 378,
    kTagIr1AllBandsOnFirst = 383, // 383..387 band on, 388..392 gain, 393..397 freq, 398..402 Q, 403..407 mode
    kTagIr1AllBandsGainFirst = 388,
    kTagIr1AllBandsFreqFirst = 393,
    kTagIr1AllBandsQFirst = 398,
    kTagIr1AllBandsModeFirst = 403,
    kTagIr2AllBandsFirst = 408, // 408 on, 413 gain, 418 freq, 423 Q, 428 mode (+ band)
    kTagIr2AllBandsGainFirst = 413,
    kTagIr2AllBandsFreqFirst = 418,
    kTagIr2AllBandsQFirst = 423,
    kTagIr2AllBandsModeFirst = 428,
    kTagAliasLast = 432,
    kTagDelayNoteFirst = 478, // ..495
    kTagIr1FieldFirst = 496,  // ..505
    kTagIr1FieldPreDelay = 496,
    kTagIr1FieldCropStart = 497,
    kTagIr1FieldCropEnd = 498,
    kTagIr1FieldLength = 499,
    kTagIr1FieldAttack = 500,
    kTagIr1FieldDecay = 501,
    kTagIr1FieldSustain = 502,
    kTagIr1FieldHold = 503,
    kTagIr1FieldRelease = 504,
    kTagIr1FieldGain = 505,
    kTagIr1FieldLast = 505,
    kTagAllBandsGainField = 507, // 507..511 gain, 512..516 freq, 517..521 Q
    kTagAllBandsFreqField = 512,
    kTagAllBandsQField = 517,
    kTagBandFieldFirst = 522, // 522 + 9b .. 530 + 9b
    kTagBandFieldLast = 566,
    kTagProgramName = 567,
    kTagProgramPrevious = 568,
    kTagProgramNext = 569,
    kTagBrowserFilter = 570,
    kTagBrowserScrollBar = 571,
    kTagBrowserScrollUp = 572,
    kTagBrowserScrollDown = 573,
    kTagIr1EqViewPosition = 574,
    kTagIr2EqViewPosition = 575,
    kTagBrowserLocationMenu = 576,
    kTagBrowserLoadSaved = 577,
    kTagBrowserSetSearch = 578,
    kTagBrowserDeleteSearch = 579,
    kTagBrowserSaveLocation = 580,
    kTagBrowserDeleteSaved = 581,
    kTagBrowserEditSaved = 582,
    kTagPresetsPageMenu = 583,
    kTagCurrentPresetMenu = 584,
    kTagSwapMenu = 585,
    kTagCurrentBankMenu = 586,
    kTagRecentBanksMenu = 587,
    kTagClearRecentMenu = 588,
    kTagUserBankMenu = 589,
    kTagChooseUserBankMenu = 590,
    kTagClearUserBankMenu = 591,
    kTagFactoryMenu = 592,
    kTagBrowserParent = 593,
    kTagCompactMenu = 594,
    kTagShowLowerPane = 595,
    kTagBrowserLineFirst = 596,  // ..610, one per row
    kTagBrowserRadioFirst = 611, // row i: A radio 611 + 2i, B radio 612 + 2i
    kTagBrowserRadioLast = 640,
    kTagProgramRadioFirst = 641, // ..688, one per program
    kTagProgramLineFirst = 689,  // ..736
    kTagNoteMenuFirst = 797,     // ..841, nine per band
    kTagNoteMenuLast = 841,
};

constexpr int kBrowserRows = 15;
constexpr int kNumPrograms = 48;
constexpr int kNotesPerBand = 9;

} // namespace editor
