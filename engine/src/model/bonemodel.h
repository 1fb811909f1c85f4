// Bone models: the engine's skeletal format ("kbm" binary, "kba" animation
// text), the skeleton evaluation and the CPU skinning of instances.
//
// Every count, offset and record size of a KBM file is checked against the
// file before it is used; a file that fails a check loads nothing (the
// dispatch then shows "$missing") and says why on the console. Name fields
// are cut at their size when they carry no terminating NUL.
//
// Poses: at load every vertex is moved from model space into the space of
// its node (the nodes' base matrices accumulated from the root down). A node
// evaluates to its parent's result times the inverse of its base matrix
// times its keyframe matrix, so a node that is not animated (one frame or
// none, or interpolation off on a frame holding no key) puts its vertices
// back where the file had them. Keyframes are offsets from that rest pose.
#pragma once

#include "model/model.h"

class CModelInstance;

#define BONEMODEL_HEADER_BYTES 28
#define BONEMODEL_ATTACHMENT_BYTES 88
#define BONEMODEL_BOX_BYTES 100
#define BONEMODEL_NODE_BYTES 108   // fixed part of a node record
#define BONEMODEL_MESH_BYTES 304   // fixed part of a mesh record
#define BONEMODEL_VERTEX_BYTES 60
#define BONEMODEL_KEY_BYTES 16
#define BONEMODEL_MAX_ANIMATIONS 4096 // larger "num_animations"/"num_combos" counts are ignored

// Reads a KBA file into set (replacing it). False when it cannot be opened.
bool LoadAnimationSet(const char* path, ModelAnimationSet& set);
// Node results from the instance's channels into instance.m_nodeMatrices,
// palette bone matrices of every mesh, attachment world positions.
void EvaluateSkeleton(CModelInstance& instance);
// Evaluation, attachment positions and skinning of the meshes with bones
// into the instance's private vertices (and its buffer). A mesh whose pose
// lies entirely outside the frustum's planes is not skinned and keeps its
// last vertices; the planes are whatever the host extracted last (zero
// planes, as constructed, put nothing outside).
void UpdateInstance(CModelInstance& instance);
// UpdateInstance, then every mesh into the renderer's queue (transparent
// when its shader blends).
void DrawInstance(CModelInstance& instance);

// The blend of two angles (radians) through the short way round.
float BoneModel_BlendAngle(float a, float b, float h);
