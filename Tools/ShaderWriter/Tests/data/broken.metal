vertex float4 vertexMain( { return 0; }
fragment half4 fragmentMain() { return half4(1.0h) }
