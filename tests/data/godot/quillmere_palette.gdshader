shader_type canvas_item;

// Quillmere: indexed sprite coloured at runtime by a palette texture.
// TEXTURE holds palette indices in the red channel (0 = transparent).
// Row palette_row of the palette texture holds the colours: row 0 is the base palette, then the variants.
// flash_color / flash_amount tint the sprite (hit flash); colour cycles rotate palette groups over time.
uniform sampler2D palette : filter_nearest, repeat_disable;
uniform int palette_row = 0;
uniform sampler2D cycles : filter_nearest, repeat_disable;
uniform int cycle_count = 0;
// Milliseconds per step for each cycle (negative = backwards, 0 = still).
uniform float cycle_ms[8];
uniform vec4 flash_color : source_color = vec4(1.0, 1.0, 1.0, 1.0);
uniform float flash_amount : hint_range(0.0, 1.0) = 0.0;
uniform float alpha : hint_range(0.0, 1.0) = 1.0;

void fragment() {
	vec4 src = texelFetch(TEXTURE, ivec2(UV * vec2(textureSize(TEXTURE, 0))), 0);
	int index = int(round(src.r * 255.0));
	if (src.a < 0.5 || index == 0) {
		discard;
	}
	if (cycle_count > 0) {
		vec4 info = texelFetch(cycles, ivec2(index, 0), 0);
		int cycle = int(round(info.r * 255.0));
		if (cycle > 0 && cycle <= cycle_count) {
			float ms = cycle_ms[cycle - 1];
			int count = int(round(info.b * 255.0));
			if (ms != 0.0 && count > 1) {
				int shift = int(floor(TIME * 1000.0 / abs(ms)));
				if (ms < 0.0) {
					shift = -shift;
				}
				int pos = int(round(info.g * 255.0));
				pos = ((pos + shift) % count + count) % count;
				index = int(round(texelFetch(cycles, ivec2(pos, cycle), 0).r * 255.0));
			}
		}
	}
	vec4 c = texelFetch(palette, ivec2(index, palette_row), 0);
	COLOR = vec4(mix(c.rgb, flash_color.rgb, flash_amount), c.a * alpha);
}
