// Precompiled for the libraries with widgets: the Qt Core, Gui and Widgets headers most of
// their files include. Nothing here may be relied on: every file still includes what it uses
// (builds without precompiled headers check that).
#pragma once
#include "core.h"
#include <QEvent>
#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
