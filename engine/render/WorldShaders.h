#pragma once

// Shader bodies of the world pass, GLSL ES 3.0 subset (GlProgram adds the version line). Fog runs from
// fogStart to the far clip, where a surface takes the sky's horizon colour; below the course surfaces sink into
// the void's colour with depth.
namespace engine::shaders {

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vUv = aUv;
  gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uTextured;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamera;
uniform vec3 uFogColor;
uniform vec2 uFog;  // start and end distance
uniform vec3 uVoidColor;
uniform vec2 uVoidDepth;  // world y where the void's darkening begins and where it is whole
out vec4 outColor;
void main() {
  vec4 base = uColor * mix(vec4(1.0), texture(uTexture, vUv), uTextured);
  vec3 n = normalize(vNormal);
  vec3 lit = base.rgb * (uAmbient + uLightColor * max(dot(n, uToLight), 0.0));
  float sink = clamp((uVoidDepth.x - vWorld.y) / max(uVoidDepth.x - uVoidDepth.y, 1e-4), 0.0, 1.0);
  lit = mix(lit, uVoidColor, smoothstep(0.0, 1.0, sink));
  float fog = clamp((distance(vWorld, uCamera) - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
  outColor = vec4(mix(lit, uFogColor, fog), base.a);
}
)";

// A triangle covering the screen; the view direction of each pixel picks the gradient's colour.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 nearPoint = uInverseViewProjection * vec4(corner, -1.0, 1.0);
  vec4 farPoint = uInverseViewProjection * vec4(corner, 1.0, 1.0);
  vDirection = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
  gl_Position = vec4(corner, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 outColor;
void main() {
  float up = normalize(vDirection).y;
  vec3 sky = up >= 0.0 ? mix(uHorizon, uZenith, smoothstep(0.0, 0.6, up)) : mix(uHorizon, uGround, smoothstep(0.0, 0.2, -up));
  outColor = vec4(sky, 1.0);
}
)";

// Discs on the ground: a unit quad spanned by two world axes a shadow gives, dark in the middle, soft at the rim.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;  // xyz, alpha
layout(location = 2) in vec3 aAxisU;
layout(location = 3) in vec3 aAxisV;
uniform mat4 uViewProjection;
out vec2 vLocal;
out float vAlpha;
out vec3 vWorld;
void main() {
  vec3 world = aCentre.xyz + aAxisU * aCorner.x + aAxisV * aCorner.y;
  vLocal = aCorner;
  vAlpha = aCentre.w;
  vWorld = world;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kShadowFragment = R"(
in vec2 vLocal;
in float vAlpha;
in vec3 vWorld;
uniform vec3 uShadowColor;
uniform vec3 uCamera;
uniform vec2 uFog;
out vec4 outColor;
void main() {
  float r = length(vLocal);
  float fog = clamp((distance(vWorld, uCamera) - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
  float a = vAlpha * (1.0 - smoothstep(0.5, 1.0, r)) * (1.0 - fog);
  outColor = vec4(uShadowColor, a);
}
)";

// Camera-facing quads: the corner is spread along the camera's right and up axes in the world.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;  // xyz, size
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vLocal;
out vec4 vColor;
void main() {
  vec3 world = aCentre.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * aCentre.w);
  vLocal = aCorner;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vLocal;
in vec4 vColor;
out vec4 outColor;
void main() {
  float a = vColor.a * (1.0 - smoothstep(0.6, 1.0, length(vLocal)));
  outColor = vec4(vColor.rgb, a);
}
)";

}  // namespace engine::shaders
