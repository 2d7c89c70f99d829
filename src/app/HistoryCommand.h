#pragma once
// panelforge --history APP [--from T] [--to T] [--vars U3,W7] [--format csv|jsonl]
// Writes what the history holds for an APP to stdout, with no display and no network: a
// header "time,<var>,..." (variables as the controls show them, U3, I1.0), then one row per
// change, each column holding its variable's value at that time.
//
//   IsHistoryCommand(args)   whether the command line asks for --history (args as main got them)
//   RunHistoryCommand(args, dataFolder, out, err)  needs a QCoreApplication; returns the exit
//                            status: 0 done, 1 unknown APP, variable or time (one line on err
//                            saying which), 2 a wrong command line.
// Times: ISO 8601 (UTC when no zone is given), "now", or relative "-5m", "-1h", "-7d".
// The history is the local file in the data folder, or the site database that the setting
// History/Database names; with several stations a variable's column is "U3@station".

#include <QString>
#include <QStringList>
#include <cstdio>

bool IsHistoryCommand(const QStringList& args);
int RunHistoryCommand(const QStringList& args, const QString& dataFolder, FILE* out, FILE* err);
